// A launcher movie for the Flash launcher dialog: on a white stage as large as the screen it draws a
// round launcher with buttons that make the dialog's calls, a block that comes and goes (the window's
// shape has to follow it), and it reports what reaches it of the mouse and the keyboard through calls
// the dialog does not know ("ready", "drag<moves>", "rightdown", "key<code>", "block").
import flash.display.Sprite;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.KeyboardEvent;
import flash.events.MouseEvent;
import flash.external.ExternalInterface;

class LauncherMovie extends Sprite {
    var moves = 0;
    var pressed = false;
    var block:Sprite;

    static function main() {
        flash.Lib.current.addChild(new LauncherMovie());
    }

    function new() {
        super();
        var stage = flash.Lib.current.stage;
        stage.scaleMode = StageScaleMode.NO_SCALE;
        stage.align = StageAlign.TOP_LEFT;

        // The launcher: a disc with a ring, everything around it white.
        graphics.beginFill(0x2a4d8f);
        graphics.drawCircle(400, 400, 200);
        graphics.endFill();

        // Row 1: the links; row 2: minimise, the fscommand quit, the call quit, end; row 3: the block.
        button(230, 330, 0xc03030, function() call("!1"));
        button(300, 330, 0x30a030, function() call("!2"));
        button(370, 330, 0xd0b030, function() call("!3"));
        button(440, 330, 0x909090, function() call("!9"));
        button(230, 400, 0x9040c0, function() call("minimal"));
        button(300, 400, 0xe08020, function() flash.Lib.fscommand("quit", ""));
        button(370, 400, 0x20c0e0, function() call("quit"));
        button(440, 400, 0x208020, function() call("end"));
        button(300, 470, 0xe0e0e0, function() block.visible = !block.visible);

        block = new Sprite();
        block.graphics.beginFill(0x803010);
        block.graphics.drawRect(900, 200, 100, 100);
        block.graphics.endFill();
        block.visible = false;
        block.addEventListener(MouseEvent.CLICK, function(_) call("block"));
        addChild(block);

        stage.addEventListener(MouseEvent.MOUSE_DOWN, function(_) {
            pressed = true;
            moves = 0;
        });
        stage.addEventListener(MouseEvent.MOUSE_MOVE, function(_) {
            if (pressed) {
                moves++;
            }
        });
        stage.addEventListener(MouseEvent.MOUSE_UP, function(_) {
            pressed = false;
            call("drag" + moves);
        });
        stage.addEventListener(MouseEvent.RIGHT_MOUSE_DOWN, function(_) call("rightdown"));
        stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) call("key" + e.keyCode));
        flash.Lib.fscommand("start", "launcher");
        call("ready");
    }

    function button(x:Int, y:Int, colour:Int, action:Void->Void) {
        var b = new Sprite();
        b.graphics.beginFill(colour);
        b.graphics.drawRect(x, y, 60, 40);
        b.graphics.endFill();
        b.buttonMode = true;
        b.addEventListener(MouseEvent.CLICK, function(_) action());
        addChild(b);
    }

    static function call(name:String) {
        ExternalInterface.call(name);
    }
}
