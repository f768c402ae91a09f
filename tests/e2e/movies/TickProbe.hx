// A test game movie that shows whether it keeps running and keeps its connection: once it has its
// parameters it connects to the file service, and every second it asks for one file and tells the client
// (command 5) "tick N frames F answered A bytes B", where N counts the seconds it ran, F its frames, A the
// tick whose request the last answer was for and B that file's size (-1: none yet, -2: refused). It says so when its socket closes or fails. Its stage never changes.
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.TimerEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.utils.ByteArray;
import flash.utils.Endian;
import flash.utils.Timer;

class TickProbe extends flash.display.Sprite {
    static inline var FRAME_MAGIC:UInt = 0xCCEECCFF;

    var frames = 0;
    var ticks = 0;
    var lastBytes = -1;
    var lastAnswered = 0;
    var socket:Socket;
    var buffer = new ByteArray();
    var greeted = false;
    var file = "";

    static function main() {
        flash.Lib.current.addChild(new TickProbe());
    }

    function new() {
        super();
        buffer.endian = Endian.LITTLE_ENDIAN;
        graphics.beginFill(0x305070);
        graphics.drawRect(0, 0, 640, 480);
        graphics.endFill();
        graphics.beginFill(0xe0c040);
        graphics.drawCircle(320, 240, 100);
        graphics.endFill();
        addEventListener(Event.ENTER_FRAME, function(_) frames++);
        ExternalInterface.addCallback("_InitGameParams", function(text:String) {
            var port = 0;
            for (pair in text.split("&")) {
                var at = pair.indexOf("=");
                if (at > 0 && pair.substr(0, at) == "port") {
                    port = Std.parseInt(pair.substr(at + 1));
                } else if (at > 0 && pair.substr(0, at) == "files") {
                    file = pair.substr(at + 1).split(",")[0];
                }
            }
            connect(port);
            return null;
        });
    }

    function say(text:String) {
        ExternalInterface.call("JsCallClient", "5", text);
    }

    function connect(port:Int) {
        socket = new Socket();
        socket.endian = Endian.LITTLE_ENDIAN;
        socket.addEventListener(Event.CONNECT, function(_) {
            socket.writeUTFBytes("KQFC");
            socket.flush();
            say("connected");
            var timer = new Timer(1000);
            timer.addEventListener(TimerEvent.TIMER, function(_) tick());
            timer.start();
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            socket.readBytes(buffer, buffer.length, socket.bytesAvailable);
            parse();
        });
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say("socket error " + e.text));
        socket.addEventListener(Event.CLOSE, function(_) say("socket closed"));
        socket.connect("127.0.0.1", port);
    }

    function tick() {
        ticks++;
        say("tick " + ticks + " frames " + frames + " answered " + lastAnswered + " bytes " + lastBytes);
        var body = new ByteArray();
        body.endian = Endian.LITTLE_ENDIAN;
        body.writeByte(2);
        body.writeUnsignedInt(ticks);
        body.writeUnsignedInt(0);
        body.writeUnsignedInt(0);
        writeString(body, "demo");
        writeString(body, file);
        socket.writeUnsignedInt(FRAME_MAGIC);
        socket.writeUnsignedInt(body.length);
        socket.writeBytes(body);
        socket.flush();
    }

    function writeString(out:ByteArray, value:String) {
        var bytes = new ByteArray();
        bytes.writeUTFBytes(value);
        out.writeShort(bytes.length);
        out.writeBytes(bytes);
        out.writeByte(0);
    }

    function parse() {
        buffer.position = 0;
        if (!greeted) {
            if (buffer.length < 4) {
                return;
            }
            buffer.readUTFBytes(4);
            greeted = true;
        }
        while (buffer.length - buffer.position >= 8) {
            var start = buffer.position;
            buffer.readUnsignedInt();
            var length:Int = buffer.readUnsignedInt();
            var available:Int = buffer.length - buffer.position;
            if (available < length) {
                buffer.position = start;
                break;
            }
            var body = new ByteArray();
            body.endian = Endian.LITTLE_ENDIAN;
            buffer.readBytes(body, 0, length);
            body.position = 1;
            lastAnswered = Std.int(body.readUnsignedInt());
            body.position += 8;
            var tagLength = body.readUnsignedShort();
            body.position += tagLength + 1;
            var status = body.readUnsignedByte();
            lastBytes = status == 0 ? Std.int(body.readUnsignedInt()) : -2;
        }
        var rest = new ByteArray();
        rest.endian = Endian.LITTLE_ENDIAN;
        if (buffer.length > buffer.position) {
            buffer.readBytes(rest, 0, buffer.length - buffer.position);
        }
        buffer = rest;
    }
}
