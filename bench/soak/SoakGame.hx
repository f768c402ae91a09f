// A game movie for the soak benchmark: once it has its parameters it asks the file service for a file
// every 50 ms (the `interval` parameter), round and round a list of names (some of which the CDN does not have), and tells the client
// every 10 s how many answers it got. It plays for as long as the benchmark lets it. With the `leak`
// parameter (KiB per minute) it also keeps that much memory alive for good, a leak of known size to show
// that the benchmark's verdict catches one.
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.TimerEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.utils.ByteArray;
import flash.utils.Endian;
import flash.utils.Timer;

class SoakGame extends Sprite {
    static inline var FRAME_MAGIC:UInt = 0xCCEECCFF;
    // Requests the movie lets wait at once: a game does not queue without bound while its CDN is away.
    static inline var MAX_PENDING = 20;

    var socket:Socket;
    var buffer:ByteArray = new ByteArray();
    var greeted = false;
    var names:Array<String> = [];
    var next = 0;
    var sent = 0;
    var good = 0;
    var failed = 0;
    var closed = false;
    // Milliseconds between two asks; 0 asks nothing (the movie only plays, to tell its own cost apart).
    var interval = 50;
    // What the movie keeps alive on purpose (see `leak`); never read, only held.
    var kept:Array<ByteArray> = [];

    static function main() {
        flash.Lib.current.addChild(new SoakGame());
    }

    function new() {
        super();
        buffer.endian = Endian.LITTLE_ENDIAN;
        graphics.beginFill(0x203040);
        graphics.drawRect(0, 0, 400, 300);
        graphics.endFill();
        if (ExternalInterface.available) {
            ExternalInterface.addCallback("_InitGameParams", onParams);
        }
    }

    function say(line:String) {
        ExternalInterface.call("JsCallClient", "5", line);
    }

    function onParams(text:String):Dynamic {
        var params = new Map<String, String>();
        for (pair in text.split("&")) {
            var at = pair.indexOf("=");
            if (at > 0) {
                params.set(pair.substr(0, at), pair.substr(at + 1));
            }
        }
        var count = Std.parseInt(params.get("count"));
        var missing = Std.parseInt(params.get("missing"));
        for (i in 0...count) {
            names.push("soak/f" + StringTools.lpad(Std.string(i), "0", 4) + ".bin");
            // Every so often a name the dictionary knows but the CDN has lost.
            if (i % Std.int(count / missing) == 0) {
                names.push("soak/lost" + StringTools.lpad(Std.string(Std.int(i * missing / count)), "0", 2) + ".bin");
            }
        }
        interval = params.exists("interval") ? Std.parseInt(params.get("interval")) : 50;
        var leak = params.exists("leak") ? Std.parseInt(params.get("leak")) : 0;
        if (leak > 0) {
            var keep = new Timer(1000);
            keep.addEventListener(TimerEvent.TIMER, function(_) keepAlive(Std.int(leak * 1024 / 60)));
            keep.start();
        }
        connect(Std.parseInt(params.get("port")));
        return null;
    }

    function connect(port:Int) {
        socket = new Socket();
        socket.endian = Endian.LITTLE_ENDIAN;
        socket.addEventListener(Event.CONNECT, function(_) {
            socket.writeUTFBytes("KQFC");
            socket.flush();
            if (interval > 0) {
                var ask = new Timer(interval);
                ask.addEventListener(TimerEvent.TIMER, function(_) askNext());
                ask.start();
            }
            var tell = new Timer(10000);
            tell.addEventListener(TimerEvent.TIMER, function(_) report());
            tell.start();
            say("soak started with " + names.length + " names");
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            socket.readBytes(buffer, buffer.length, socket.bytesAvailable);
            parse();
        });
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say("soak socket error " + e.text));
        socket.addEventListener(Event.CLOSE, function(_) {
            closed = true;
            say("soak socket closed");
        });
        socket.connect("127.0.0.1", port);
    }

    // Every byte is written, so that every page of the block is really taken.
    function keepAlive(bytes:Int) {
        var block = new ByteArray();
        block.length = bytes;  // one block of the size asked, not a doubling buffer's spare room
        block.position = 0;
        for (i in 0...(bytes >> 2)) {
            block.writeInt(i * 40503 + kept.length);
        }
        kept.push(block);
    }

    function report() {
        say("soak sent " + sent + " ok " + good + " failed " + failed + " pending " + (sent - good - failed));
    }

    function askNext() {
        if (closed || sent - good - failed >= MAX_PENDING) {
            return;
        }
        var name = names[next % names.length];
        next++;
        sent++;
        var body = new ByteArray();
        body.endian = Endian.LITTLE_ENDIAN;
        body.writeByte(2);
        body.writeUnsignedInt(sent);
        body.writeUnsignedInt(0);
        body.writeUnsignedInt(0);
        writeString(body, "soak");
        writeString(body, name);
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
            body.readUnsignedByte();
            body.readUnsignedInt();
            body.readUnsignedInt();
            body.readUnsignedInt();
            var tagLength = body.readUnsignedShort();
            body.position += tagLength + 1;  // the tag and its terminator
            var status:Int = body.readUnsignedByte();
            if (status == 0) {
                good++;
            } else {
                failed++;
            }
        }
        var rest = new ByteArray();
        rest.endian = Endian.LITTLE_ENDIAN;
        if (buffer.length > buffer.position) {
            buffer.readBytes(rest, 0, buffer.length - buffer.position);
        }
        buffer = rest;
    }
}
