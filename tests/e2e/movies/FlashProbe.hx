// A test movie for the Flash control. It reports to its host through ExternalInterface ("JsCallClient",
// its own id first), sends an fscommand, registers its callbacks only after a second (so that calls the
// host makes at once must wait), and on request echoes arguments, talks to a loopback socket or fetches
// an HTTP address. Built twice: "A" (blue) and, with -D second, "B" (green).
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.text.TextField;
import flash.utils.ByteArray;

class FlashProbe extends flash.display.Sprite {
    #if second
    static inline var ID = "B";
    static inline var COLOUR = 0x22aa44;
    #else
    static inline var ID = "A";
    static inline var COLOUR = 0x2266cc;
    #end

    var label:TextField;
    var socket:Socket;
    var received:ByteArray;
    var expected:Int;
    var keepSocket = false;

    static function main() {
        flash.Lib.current.addChild(new FlashProbe());
    }

    function new() {
        super();
        graphics.beginFill(COLOUR);
        graphics.drawRect(0, 0, 320, 240);
        graphics.endFill();
        graphics.beginFill(0xffcc00);
        graphics.drawCircle(160, 120, 60);
        graphics.endFill();
        label = new TextField();
        label.width = 320;
        label.height = 60;
        label.textColor = 0xffffff;
        label.text = "probe " + ID;
        addChild(label);

        flash.Lib.current.stage.addEventListener(flash.events.KeyboardEvent.KEY_DOWN, function(e:flash.events.KeyboardEvent) {
            report("key", [e.keyCode]);
        });
        report("hello", ["a&b<c>\"'", 1.5, true, null, [1, "x"], {k: "v"}, "\u00fcn\u00ef"]);
        flash.Lib.fscommand("probe", "x&y " + ID);
        haxe.Timer.delay(function() {
            ExternalInterface.addCallback("ClientCallJs", Reflect.makeVarArgs(function(args:Array<Dynamic>) {
                onHostCall(args);
                return null;
            }));
            ExternalInterface.addCallback("_InitGameParams", Reflect.makeVarArgs(function(args:Array<Dynamic>) {
                report("params", args);
                return null;
            }));
            report("ready", []);
        }, 1000);
    }

    function report(what:String, values:Array<Dynamic>) {
        var args:Array<Dynamic> = ["JsCallClient", ID, what];
        Reflect.callMethod(ExternalInterface, ExternalInterface.call, args.concat(values));
        label.text = "probe " + ID + ": " + what;
    }

    function onHostCall(args:Array<Dynamic>) {
        var command:String = args.length > 0 ? Std.string(args[0]) : "";
        if (command == "socket") {
            openSocket(Std.parseInt(args[1]), args[2], Std.parseInt(args[3]), args.length > 4 && args[4] == "keep");
        } else if (command == "pattern") {
            readPattern(Std.parseInt(args[1]), Std.parseInt(args[2]));
        } else if (command == "socket-more") {
            sendMore(args[1], Std.parseInt(args[2]));
        } else if (command == "http") {
            fetch(args[1]);
        } else {
            report("echo", args);
        }
    }

    // Sends the bytes `hex` to 127.0.0.1:port and reports the first `count` bytes received, in hex. With
    // `keep` the socket stays open for "socket-more"; it reports "socket-closed" when the far side closes.
    function openSocket(port:Int, hex:String, count:Int, keep:Bool) {
        received = new ByteArray();
        expected = count;
        keepSocket = keep;
        socket = new Socket();
        socket.addEventListener(Event.CONNECT, function(_) writeHex(hex));
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            socket.readBytes(received, received.length, socket.bytesAvailable);
            if (Std.int(received.length) >= expected) {
                finishSocket("socket");
            }
        });
        socket.addEventListener(Event.CLOSE, function(_) finishSocket("socket-closed"));
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("socket-error", [e.text]));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) report("socket-error", [e.text]));
        socket.connect("127.0.0.1", port);
    }

    function writeHex(hex:String) {
        var i = 0;
        while (i < hex.length) {
            socket.writeByte(Std.parseInt("0x" + hex.substr(i, 2)));
            i += 2;
        }
        socket.flush();
    }

    // Sends more bytes on the socket kept open and reports the next `count` bytes received.
    function sendMore(hex:String, count:Int) {
        if (socket == null || !socket.connected) {
            report("socket-gone", []);
            return;
        }
        received = new ByteArray();
        expected = count;
        writeHex(hex);
    }

    function finishSocket(what:String) {
        if (socket == null) {
            return;
        }
        var hex = new StringBuf();
        received.position = 0;
        for (i in 0...received.length) {
            hex.add(StringTools.hex(received.readUnsignedByte(), 2).toLowerCase());
        }
        if (keepSocket && what == "socket") {
            received = new ByteArray();
            expected = 0x7fffffff;  // nothing more is reported until the next "socket-more"
        } else {
            if (socket.connected) {
                socket.close();
            }
            socket = null;
        }
        report(what, [hex.toString()]);
    }

    // The byte at `index` of what the pattern server sends: it differs from its neighbours and from the
    // byte 256 places away, so a byte read twice, skipped or taken from the wrong place shows.
    static function patternByte(index:Int):Int {
        return (index * 131 + (index >> 11)) & 0xff;
    }

    // Reads `count` bytes from 127.0.0.1:port in pieces of changing sizes, at most three pieces each time
    // the movie looks (on data and at every frame), so what is left waits in the player's queue while more
    // arrives behind it; reports "pattern" with "ok" and the count, or with "mismatch", the index, the byte
    // read and the byte expected.
    function readPattern(port:Int, count:Int) {
        var sizes = [1, 5, 4093, 65536, 131071, 7, 300001, 2];
        var done = 0;
        var piece = 0;
        var finished = false;
        socket = new Socket();
        var look = function(_) {
            var reads = 0;
            while (!finished && reads < 3 && socket.connected && socket.bytesAvailable > 0) {
                var n = Std.int(Math.min(sizes[piece % sizes.length], socket.bytesAvailable));
                piece++;
                reads++;
                var bytes = new ByteArray();
                socket.readBytes(bytes, 0, n);
                for (i in 0...n) {
                    if (bytes[i] != patternByte(done + i)) {
                        finished = true;
                        report("pattern", ["mismatch", done + i, bytes[i], patternByte(done + i)]);
                        return;
                    }
                }
                done += n;
                if (done >= count) {
                    finished = true;
                    report("pattern", ["ok", done]);
                }
            }
        };
        socket.addEventListener(ProgressEvent.SOCKET_DATA, look);
        addEventListener(Event.ENTER_FRAME, look);
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("socket-error", [e.text]));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) report("socket-error", [e.text]));
        socket.connect("127.0.0.1", port);
    }

    function fetch(url:String) {
        var loader = new URLLoader();
        loader.addEventListener(Event.COMPLETE, function(_) report("http", [Std.string(loader.data)]));
        loader.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("http-error", [e.text]));
        loader.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) report("http-error", [e.text]));
        loader.load(new URLRequest(url));
    }
}
