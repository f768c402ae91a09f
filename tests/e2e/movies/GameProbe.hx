// A test game movie for the real client: it keeps a value in a local shared object (saved data that must
// survive a restart and a cleaning of the web cache), registers "ClientCallJs" but never
// "_InitGameParams", asks for function-key reports and tells the client, as command 5, what it got.
// F3 asks for the machine information (command 7), F4 closes the game (command 1). Its stage changes colour every frame, so a screenshot
// shows whether the window still paints.
import flash.events.Event;
import flash.external.ExternalInterface;
import flash.net.SharedObject;

class GameProbe extends flash.display.Sprite {
    var frame = 0;

    static function main() {
        flash.Lib.current.addChild(new GameProbe());
    }

    function new() {
        super();
        addEventListener(Event.ENTER_FRAME, function(_) {
            frame = (frame + 1) % 250;
            graphics.clear();
            graphics.beginFill((frame << 16) | 0x4080);
            graphics.drawRect(0, 0, 640, 480);
            graphics.endFill();
        });
        var so = SharedObject.getLocal("probe");
        var saved:Dynamic = so.data.saved;
        if (saved == null) {
            so.data.saved = "kept-42";
            so.flush();
            say("saved data none, written");
        } else {
            say("saved data " + Std.string(saved));
        }
        ExternalInterface.addCallback("ClientCallJs", Reflect.makeVarArgs(function(args:Array<Dynamic>) {
            say("got " + args.join(","));
            var key = args.length > 1 && Std.string(args[0]) == "6" ? Std.string(args[1]) : "";
            if (key == "2") {
                ExternalInterface.call("JsCallClient", "7");
            } else if (key == "3") {
                ExternalInterface.call("JsCallClient", "1");
            }
            return null;
        }));
        ExternalInterface.call("JsCallClient", "3");
    }

    static function say(text:String) {
        ExternalInterface.call("JsCallClient", "5", text);
    }
}
