// A test movie that plays online as games do: it opens sockets (flash.net.Socket or XMLSocket) to game
// servers it is told of, or that it reads from a server list it downloads, sends lines and reports what
// comes back. It reports to its host through ExternalInterface ("JsCallClient", "G", what, values...).
// Host calls (ClientCallJs):
//   "open", id, kind, host, port   kind "socket" or "xml"; reports "connected"/"error"/"closed", id, text
//   "send", id, text               a line ("\n" after it on a Socket; XMLSocket ends it with a zero byte)
//   "list", url, id, kind          downloads a server list ("host:port" on its first line) and opens it
//   "navigate", url, window        navigateToURL, as games open their pages (or try script addresses)
// Lines that arrive are reported as "data", id, line.
import flash.events.DataEvent;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.net.XMLSocket;

class OnlineGameProbe extends flash.display.Sprite {
    var sockets = new Map<String, Socket>();
    var xmlSockets = new Map<String, XMLSocket>();
    var pending = new Map<String, String>();

    static function main() {
        flash.Lib.current.addChild(new OnlineGameProbe());
    }

    function new() {
        super();
        graphics.beginFill(0x206040);
        graphics.drawRect(0, 0, 320, 240);
        graphics.endFill();
        ExternalInterface.addCallback("ClientCallJs", Reflect.makeVarArgs(function(args:Array<Dynamic>) {
            onHostCall(args);
            return null;
        }));
        report("ready", []);
    }

    function report(what:String, values:Array<Dynamic>) {
        var args:Array<Dynamic> = ["JsCallClient", "G", what];
        Reflect.callMethod(ExternalInterface, ExternalInterface.call, args.concat(values));
    }

    function onHostCall(args:Array<Dynamic>) {
        var command = Std.string(args[0]);
        if (command == "open") {
            open(Std.string(args[1]), Std.string(args[2]), Std.string(args[3]), Std.parseInt(Std.string(args[4])));
        } else if (command == "send") {
            send(Std.string(args[1]), Std.string(args[2]));
        } else if (command == "navigate") {
            flash.Lib.getURL(new URLRequest(Std.string(args[1])), Std.string(args[2]));
            report("navigated", [Std.string(args[2])]);
        } else if (command == "list") {
            var id = Std.string(args[2]);
            var kind = Std.string(args[3]);
            var loader = new URLLoader();
            loader.addEventListener(Event.COMPLETE, function(_) {
                var line = StringTools.trim(Std.string(loader.data).split("\n")[0]);
                var colon = line.lastIndexOf(":");
                open(id, kind, line.substr(0, colon), Std.parseInt(line.substr(colon + 1)));
            });
            loader.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("error", [id, "list: " + e.text]));
            loader.load(new URLRequest(Std.string(args[1])));
        }
    }

    function open(id:String, kind:String, host:String, port:Int) {
        if (kind == "xml") {
            var socket = new XMLSocket();
            xmlSockets.set(id, socket);
            socket.addEventListener(Event.CONNECT, function(_) report("connected", [id, "xml"]));
            socket.addEventListener(DataEvent.DATA, function(e:DataEvent) report("data", [id, e.data]));
            listen(socket, id);
            socket.connect(host, port);
            return;
        }
        var socket = new Socket();
        sockets.set(id, socket);
        pending.set(id, "");
        socket.addEventListener(Event.CONNECT, function(_) report("connected", [id, "socket"]));
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            var text = pending.get(id) + socket.readUTFBytes(socket.bytesAvailable);
            var lines = text.split("\n");
            pending.set(id, lines.pop());
            for (line in lines) {
                report("data", [id, line]);
            }
        });
        listen(socket, id);
        socket.connect(host, port);
    }

    function listen(socket:flash.events.EventDispatcher, id:String) {
        socket.addEventListener(Event.CLOSE, function(_) report("closed", [id, ""]));
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) report("error", [id, e.text]));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(e:SecurityErrorEvent) report("error", [id, e.text]));
    }

    function send(id:String, text:String) {
        if (xmlSockets.exists(id)) {
            xmlSockets.get(id).send(text);
            return;
        }
        var socket = sockets.get(id);
        if (socket != null && socket.connected) {
            socket.writeUTFBytes(text + "\n");
            socket.flush();
        }
    }
}
