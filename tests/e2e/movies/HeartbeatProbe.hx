// A test game movie that keeps a game server's heartbeat: it connects to the server named by its game
// parameters (hbhost, hbport) and answers every line "PING n" at once with "PONG n", as an online game
// answers its server's keep-alive. It tells the client (command 5) when it connected, and when its socket
// closes or fails. Its stage never changes.
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;

class HeartbeatProbe extends flash.display.Sprite {
    var socket:Socket;
    var pending = "";

    static function main() {
        flash.Lib.current.addChild(new HeartbeatProbe());
    }

    function new() {
        super();
        graphics.beginFill(0x305070);
        graphics.drawRect(0, 0, 640, 480);
        graphics.endFill();
        graphics.beginFill(0x40c0e0);
        graphics.drawCircle(320, 240, 100);
        graphics.endFill();
        ExternalInterface.addCallback("_InitGameParams", function(text:String) {
            var host = "127.0.0.1";
            var port = 0;
            for (pair in text.split("&")) {
                var at = pair.indexOf("=");
                if (at > 0 && pair.substr(0, at) == "hbhost") {
                    host = pair.substr(at + 1);
                } else if (at > 0 && pair.substr(0, at) == "hbport") {
                    port = Std.parseInt(pair.substr(at + 1));
                }
            }
            connect(host, port);
            return null;
        });
    }

    function say(text:String) {
        ExternalInterface.call("JsCallClient", "5", text);
    }

    function connect(host:String, port:Int) {
        socket = new Socket();
        socket.addEventListener(Event.CONNECT, function(_) say("heartbeat connected"));
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            pending += socket.readUTFBytes(socket.bytesAvailable);
            var end = pending.indexOf("\n");
            while (end >= 0) {
                var line = pending.substr(0, end);
                pending = pending.substr(end + 1);
                if (line.indexOf("PING ") == 0) {
                    socket.writeUTFBytes("PONG " + line.substr(5) + "\n");
                    socket.flush();
                }
                end = pending.indexOf("\n");
            }
        });
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) say("heartbeat error " + e.text));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR,
            function(e:SecurityErrorEvent) say("heartbeat refused " + e.text));
        socket.addEventListener(Event.CLOSE, function(_) say("heartbeat closed"));
        socket.connect(host, port);
    }
}
