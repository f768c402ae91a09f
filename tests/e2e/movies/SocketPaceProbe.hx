// A test movie that times its socket from inside, built with a low frame rate (2 frames a second): how long
// the answers to its requests take to reach it, and how many of its own frames ran meanwhile. It reports to
// its host through ExternalInterface ("JsCallClient", "P", what, values...). Host calls (ClientCallJs):
//   "connect", port      opens the socket and greets the file service; reports "connected" once greeted
//   "batch", hex, size, count, sequential
//                        sends the request `hex` `count` times: all at once, or (sequential "1") each one
//                        from the data handler of the answer before, as a game asks for what one answer
//                        names; each answer is `size` bytes. Reports "batch", its milliseconds, the frames
//                        that ran meanwhile and the bytes received.
//   "state"              reports "state": the frames run so far, the bytes received of the batch, the
//                        requests still to send, the bytes still awaited, whether the socket is connected and
//                        the bytes waiting in it (for a test that waited in vain to say where things stand)
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.utils.ByteArray;

class SocketPaceProbe extends flash.display.Sprite {
    var frames = 0;
    var socket:Socket;
    var greeted = false;
    var received = 0;

    // The batch under way: its request, what is still to send and to receive, when it started.
    var request:ByteArray;
    var answerSize = 0;
    var toSend = 0;
    var toReceive = 0;
    var sequential = false;
    var started = 0;
    var framesAtStart = 0;

    static function main() {
        flash.Lib.current.addChild(new SocketPaceProbe());
    }

    function new() {
        super();
        graphics.beginFill(0x604020);
        graphics.drawRect(0, 0, 320, 240);
        graphics.endFill();
        addEventListener(Event.ENTER_FRAME, function(_) frames++);
        ExternalInterface.addCallback("ClientCallJs", Reflect.makeVarArgs(function(args:Array<Dynamic>) {
            onHostCall(args);
            return null;
        }));
        report("ready", []);
    }

    function report(what:String, values:Array<Dynamic>) {
        var args:Array<Dynamic> = ["JsCallClient", "P", what];
        Reflect.callMethod(ExternalInterface, ExternalInterface.call, args.concat(values));
    }

    function onHostCall(args:Array<Dynamic>) {
        var command = Std.string(args[0]);
        if (command == "connect") {
            connect(Std.parseInt(args[1]));
        } else if (command == "batch") {
            batch(args[1], Std.parseInt(args[2]), Std.parseInt(args[3]), args[4] == "1");
        } else if (command == "state") {
            report("state", [frames, received, toSend, toReceive - received, socket != null && socket.connected ? 1 : 0,
                socket != null ? socket.bytesAvailable : 0]);
        }
    }

    function connect(port:Int) {
        socket = new Socket();
        socket.addEventListener(Event.CONNECT, function(_) {
            socket.writeUTFBytes("KQFC");
            socket.flush();
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) onData());
        socket.addEventListener(Event.CLOSE, function(_) report("socket-closed", []));
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("socket-error", [e.text]));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e) report("socket-error", [e.text]));
        socket.connect("127.0.0.1", port);
    }

    function batch(hex:String, size:Int, count:Int, oneByOne:Bool) {
        request = new ByteArray();
        var i = 0;
        while (i < hex.length) {
            request.writeByte(Std.parseInt("0x" + hex.substr(i, 2)));
            i += 2;
        }
        answerSize = size;
        toSend = count;
        toReceive = count * size;
        received = 0;
        sequential = oneByOne;
        started = flash.Lib.getTimer();
        framesAtStart = frames;
        send(sequential ? 1 : count);
    }

    function send(count:Int) {
        for (i in 0...count) {
            socket.writeBytes(request);
        }
        socket.flush();
        toSend -= count;
    }

    function onData() {
        var bytes = new ByteArray();
        socket.readBytes(bytes, 0, socket.bytesAvailable);
        if (!greeted) {
            greeted = true;  // the greeting comes alone: nothing was asked before it
            report("connected", [bytes.length]);
            return;
        }
        var answersBefore = Std.int(received / answerSize);
        received += bytes.length;
        if (received >= toReceive) {
            report("batch", [flash.Lib.getTimer() - started, frames - framesAtStart, received]);
        } else if (sequential && toSend > 0 && Std.int(received / answerSize) > answersBefore) {
            send(1);
        }
    }
}
