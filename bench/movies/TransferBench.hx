// A game movie for the transfer benchmark: it times, from inside the movie, what a game receives.
//   big:   `bigCount` files of the "big" set through the file service, all asked for at once on its socket
//   small: `smallCount` files of the "small" set, likewise
//   http:  the big set again by URLLoader from `httpBase`, all loads started at once
// A first pass through the file service puts every file in the cache (the CDN download), then each set is
// timed `rounds` times, cache hits only. Each timing goes to the client as command 5:
//   "transfer <set> round <n> files <count> bytes <total> ms <elapsed>"
// and "transfer done" at the end ("transfer failed <why>" when anything goes wrong). A file whose size is
// not the one the parameters name counts as a failure. Socket timings end with " handling <ms> reading <ms>":
// the part of the elapsed time the movie spent in its own socket data handler (reading, parsing, asking for
// the next set), and of that the part spent in the player's Socket.readBytes alone; the rest of the time it
// waited: for the player to send its requests (after the tick in which it wrote them) and for the answers.
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.URLLoader;
import flash.net.URLLoaderDataFormat;
import flash.net.URLRequest;
import flash.utils.ByteArray;
import flash.utils.Endian;

class TransferBench extends Sprite {
    static inline var FRAME_MAGIC:UInt = 0xCCEECCFF;

    var params:Map<String, String> = new Map();
    var socket:Socket;
    // Bytes received and not yet parsed start at `parsed`.
    var buffer:ByteArray = new ByteArray();
    var parsed = 0;
    var greeted = false;
    var serial = 0;

    // The batch in flight: answers still awaited, bytes received, its expected file size, when it started
    // and what to do when it is complete.
    var awaited = 0;
    var received = 0.0;
    var expectedSize = 0;
    var started = 0;
    var onBatchDone:Void->Void;
    // Milliseconds spent in the socket data handler for the batch; while the handler runs, since when.
    var handling = 0;
    var reading = 0;
    var inHandler = false;
    var handlerStart = 0;

    var rounds = 3;
    var steps:Array<Void->Void> = [];
    var failed = false;

    static function main() {
        flash.Lib.current.addChild(new TransferBench());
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

    function fail(why:String) {
        if (!failed) {
            failed = true;
            say("transfer failed " + why);
        }
    }

    function param(name:String):Int {
        var value:Null<Int> = Std.parseInt(params.get(name));
        if (value == null) {
            fail("no parameter " + name);
            return 0;
        }
        return value;
    }

    function onParams(text:String):Dynamic {
        for (pair in text.split("&")) {
            var at = pair.indexOf("=");
            if (at > 0) {
                params.set(pair.substr(0, at), StringTools.urlDecode(pair.substr(at + 1)));
            }
        }
        rounds = param("rounds");
        // The first pass fills the cache; then the timed rounds, one set after the other in each round.
        steps.push(function() socketBatch("big", param("bigCount"), param("bigSize"), -1));
        steps.push(function() socketBatch("small", param("smallCount"), param("smallSize"), -1));
        for (round in 0...rounds) {
            steps.push(function() socketBatch("big", param("bigCount"), param("bigSize"), round));
            steps.push(function() socketBatch("small", param("smallCount"), param("smallSize"), round));
            steps.push(function() httpBatch(param("bigCount"), param("bigSize"), round));
        }
        steps.push(function() say("transfer done"));
        connect(param("port"));
        return null;
    }

    function nextStep() {
        if (!failed && steps.length > 0) {
            try {
                steps.shift()();
            } catch (error:Dynamic) {
                fail("error " + error);
            }
        }
    }

    function report(set:String, round:Int, count:Int) {
        var now = flash.Lib.getTimer();
        var line = "transfer " + set + " round " + round + " files " + count + " bytes " + received + " ms " +
            (now - started);
        if (set != "http") {
            line += " handling " + (handling + (inHandler ? now - handlerStart : 0)) + " reading " + reading;
        }
        say(line);
    }

    function fileName(set:String, index:Int):String {
        return "bench/" + set + StringTools.lpad(Std.string(index), "0", 3) + ".bin";
    }

    function connect(port:Int) {
        socket = new Socket();
        socket.endian = Endian.LITTLE_ENDIAN;
        socket.addEventListener(Event.CONNECT, function(_) {
            say("transfer connected");
            socket.writeUTFBytes("KQFC");
            socket.flush();
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            inHandler = true;
            handlerStart = flash.Lib.getTimer();
            socket.readBytes(buffer, buffer.length, socket.bytesAvailable);
            reading += flash.Lib.getTimer() - handlerStart;
            parse();
            handling += flash.Lib.getTimer() - handlerStart;
            inHandler = false;
        });
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) fail("socket error " + e.text));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e) fail("socket refused"));
        socket.addEventListener(Event.CLOSE, function(_) fail("socket closed"));
        socket.connect("127.0.0.1", port);
    }

    // Asks for every file of a set at once, as a game asks for what a scene needs.
    function socketBatch(set:String, count:Int, size:Int, round:Int) {
        awaited = count;
        received = 0;
        expectedSize = size;
        onBatchDone = function() {
            if (round >= 0) {
                report(set, round, count);
            }
            nextStep();
        };
        started = flash.Lib.getTimer();
        // A batch asked for from the handler counts the rest of the handler's time as its own.
        handling = 0;
        reading = 0;
        handlerStart = started;
        for (i in 0...count) {
            serial++;
            var body = new ByteArray();
            body.endian = Endian.LITTLE_ENDIAN;
            body.writeByte(2);
            body.writeUnsignedInt(serial);
            body.writeUnsignedInt(0);
            body.writeUnsignedInt(0);
            writeString(body, "bench");
            writeString(body, fileName(set, i));
            socket.writeUnsignedInt(FRAME_MAGIC);
            socket.writeUnsignedInt(body.length);
            socket.writeBytes(body);
        }
        socket.flush();
    }

    function writeString(out:ByteArray, value:String) {
        var bytes = new ByteArray();
        bytes.writeUTFBytes(value);
        out.writeShort(bytes.length);
        out.writeBytes(bytes);
        out.writeByte(0);
    }

    // Takes every complete answer out of the buffer; a game keeps each file's bytes, so this one copies
    // each file out of the buffer into a ByteArray of its own, once.
    function parse() {
        buffer.position = parsed;
        if (!greeted) {
            if (buffer.length < 4) {
                return;
            }
            if (buffer.readUTFBytes(4) != "KQFS") {
                fail("no greeting");
                return;
            }
            greeted = true;
            parsed = 4;
            say("transfer started");
            nextStep();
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
            var end = buffer.position + length;
            buffer.readUnsignedByte();
            buffer.readUnsignedInt();
            buffer.readUnsignedInt();
            buffer.readUnsignedInt();
            var tagLength = buffer.readUnsignedShort();
            buffer.position += tagLength + 1;  // the tag and its terminator
            var status = buffer.readUnsignedByte();
            var size:Int = buffer.readUnsignedInt();
            var rest:Int = end - buffer.position;
            if (status != 0 || size != expectedSize || rest != size) {
                fail("a file came back with status " + status + " and " + size + " bytes");
                return;
            }
            var file = new ByteArray();
            buffer.readBytes(file, 0, size);
            received += size;
            awaited--;
            if (awaited == 0) {
                onBatchDone();
            }
        }
        parsed = buffer.position;
        // What is left of a partly received answer moves to the front once the parsed part outgrows it.
        var left:Int = buffer.length - parsed;
        if (parsed > 0 && left <= parsed) {
            var rest = new ByteArray();
            rest.endian = Endian.LITTLE_ENDIAN;
            if (left > 0) {
                rest.writeBytes(buffer, parsed, left);
            }
            buffer = rest;
            parsed = 0;
        }
    }

    // Loads every big file by URLLoader at once; the host's HTTP path carries them.
    function httpBatch(count:Int, size:Int, round:Int) {
        var left = count;
        received = 0;
        started = flash.Lib.getTimer();
        for (i in 0...count) {
            var loader = new URLLoader();
            loader.dataFormat = URLLoaderDataFormat.BINARY;
            loader.addEventListener(Event.COMPLETE, function(_) {
                var data:ByteArray = loader.data;
                var got:Int = data.length;
                if (got != size) {
                    fail("URLLoader got " + got + " bytes");
                    return;
                }
                received += got;
                left--;
                if (left == 0) {
                    report("http", round, count);
                    nextStep();
                }
            });
            loader.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) fail("URLLoader " + e.text));
            loader.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e) fail("URLLoader refused"));
            loader.load(new URLRequest(params.get("httpBase") + fileName("big", i)));
        }
    }
}
