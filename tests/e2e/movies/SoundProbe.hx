// A test movie for the sound output: silent until its host asks, then it plays a short tone (tone.wav,
// written at build time by tone.py) and reports, when the tone has ended, how long after its start that
// was by the movie's clock, and the tone's length. Reports go to the host through ExternalInterface
// ("JsCallClient", "S", what, values...).
import flash.events.Event;
import flash.external.ExternalInterface;

@:sound("tone.wav") class Tone extends flash.media.Sound {}

class SoundProbe extends flash.display.Sprite {
    static function main() {
        flash.Lib.current.addChild(new SoundProbe());
    }

    function new() {
        super();
        graphics.beginFill(0x884422);
        graphics.drawRect(0, 0, 320, 240);
        graphics.endFill();
        ExternalInterface.addCallback("ClientCallJs", function(command:String) {
            if (command == "tone") {
                playTone();
            }
            return null;
        });
        report("ready", []);
    }

    function report(what:String, values:Array<Dynamic>) {
        var args:Array<Dynamic> = ["JsCallClient", "S", what];
        Reflect.callMethod(ExternalInterface, ExternalInterface.call, args.concat(values));
    }

    function playTone() {
        var tone = new Tone();
        var started = flash.Lib.getTimer();
        var channel = tone.play();
        if (channel == null) {
            report("no sound channel", []);
            return;
        }
        channel.addEventListener(Event.SOUND_COMPLETE, function(_) {
            report("ended", [flash.Lib.getTimer() - started, Math.round(tone.length)]);
        });
    }
}
