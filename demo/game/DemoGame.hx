// The demo game: a small Flash movie that uses everything the client offers a game. It receives its
// parameters from the client, loads its pictures and data through the client's file service, reports
// right clicks and function keys that the client passes on, and has buttons for the client's commands
// (title, machine information, full screen, restart, taskbar flash, a link button, quit).
// Every report it receives is also sent back with command 5 ("no effect"), so the client's log shows it.
import flash.display.Bitmap;
import flash.display.Loader;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.MouseEvent;
import flash.events.ProgressEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.text.TextField;
import flash.text.TextFormat;
import flash.utils.ByteArray;
import flash.utils.Endian;

class DemoGame extends Sprite {
    static inline var FRAME_MAGIC:UInt = 0xCCEECCFF;

    var status:TextField;
    var lines:Array<String> = [];
    var params:Map<String, String> = new Map();
    var socket:Socket;
    var buffer:ByteArray = new ByteArray();
    var greeted = false;
    var names:Array<String> = [];
    var gallery:Sprite = new Sprite();

    static function main() {
        flash.Lib.current.addChild(new DemoGame());
    }

    function new() {
        super();
        buffer.endian = Endian.LITTLE_ENDIAN;
        graphics.beginFill(0x1d2a44);
        graphics.drawRect(0, 0, 800, 500);
        graphics.endFill();
        graphics.beginFill(0x2f4f7f);
        graphics.drawRect(0, 0, 800, 44);
        graphics.endFill();

        var title = text(16, 8, 500, 30, 20, 0xffffff);
        title.text = "Demo game";
        addChild(title);

        status = text(16, 340, 768, 155, 13, 0xd0e0ff);
        status.wordWrap = true;
        addChild(status);

        gallery.x = 16;
        gallery.y = 60;
        addChild(gallery);

        var buttons:Array<Array<Dynamic>> = [
            ["Title", function() send(["6", "Level " + Std.random(100)])],
            ["Machine info", function() send(["7"])],
            ["Full screen", function() send(["10", "5"])],
            ["Leave full screen", function() send(["10", "4"])],
            ["Flash taskbar", function() send(["9"])],
            ["Link button", function() send(["8", "http://127.0.0.1/news.html?from=game;page=1"])],
            ["Restart", function() send(["10", "1"])],
            ["Quit", function() send(["1"])],
            ["Restart (2)", function() send(["2"])],
        ];
        for (i in 0...buttons.length) {
            addChild(button(16 + (i % 4) * 190, 200 + Std.int(i / 4) * 44, buttons[i][0], buttons[i][1]));
        }

        if (ExternalInterface.available) {
            ExternalInterface.addCallback("_InitGameParams", onParams);
            ExternalInterface.addCallback("ClientCallJs", Reflect.makeVarArgs(onReport));
            send(["3"]);  // function keys, please
        }
        show("waiting for the game parameters");
    }

    function text(x:Float, y:Float, w:Float, h:Float, size:Int, colour:Int):TextField {
        var field = new TextField();
        field.x = x;
        field.y = y;
        field.width = w;
        field.height = h;
        field.defaultTextFormat = new TextFormat("_sans", size, colour);
        field.selectable = false;
        return field;
    }

    function button(x:Float, y:Float, label:String, action:Void->Void):Sprite {
        var b = new Sprite();
        b.graphics.beginFill(0x4a78c2);
        b.graphics.drawRoundRect(0, 0, 176, 34, 10, 10);
        b.graphics.endFill();
        var caption = text(0, 8, 176, 24, 13, 0xffffff);
        caption.defaultTextFormat = new TextFormat("_sans", 13, 0xffffff, true, null, null, null, null, flash.text.TextFormatAlign.CENTER);
        caption.text = label;
        caption.mouseEnabled = false;
        b.addChild(caption);
        b.x = x;
        b.y = y;
        b.buttonMode = true;
        b.addEventListener(MouseEvent.CLICK, function(_) action());
        return b;
    }

    function show(line:String) {
        lines.push(line);
        if (lines.length > 9) {
            lines.shift();
        }
        status.text = lines.join("\n");
    }

    function send(args:Array<String>) {
        if (ExternalInterface.available) {
            var call:Array<Dynamic> = ["JsCallClient"];
            Reflect.callMethod(ExternalInterface, ExternalInterface.call, call.concat(args));
        }
    }

    // Tells the client (and its log) what the game saw.
    function echo(line:String) {
        show(line);
        send(["5", line]);
    }

    function onParams(text:String) {
        echo("params " + text);
        for (pair in text.split("&")) {
            var at = pair.indexOf("=");
            if (at > 0) {
                params.set(pair.substr(0, at), pair.substr(at + 1));
            }
        }
        if (params.exists("port")) {
            names = params.exists("files") ? params.get("files").split(",") : [];
            connect(Std.parseInt(params.get("port")));
        }
        return null;
    }

    function onReport(args:Array<Dynamic>):Dynamic {
        var code = Std.string(args[0]);
        var rest = args.slice(1).join(",");
        switch (code) {
            case "2": echo("right button down at " + rest);
            case "3": echo("right button up at " + rest);
            case "5": echo("machine " + rest);
            case "6": echo("function key F" + (Std.parseInt(args[1]) + 1));
            default: echo("report " + code + " " + rest);
        }
        return null;
    }

    function connect(port:Int) {
        socket = new Socket();
        socket.endian = Endian.LITTLE_ENDIAN;
        socket.addEventListener(Event.CONNECT, function(_) {
            socket.writeUTFBytes("KQFC");
            for (i in 0...names.length) {
                request(i + 1, names[i]);
            }
            socket.flush();
        });
        socket.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            socket.readBytes(buffer, buffer.length, socket.bytesAvailable);
            parse();
        });
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) echo("file service error " + e.text));
        socket.addEventListener(Event.CLOSE, function(_) echo("file service closed"));
        socket.connect("127.0.0.1", port);
    }

    function writeString(out:ByteArray, value:String) {
        var bytes = new ByteArray();
        bytes.writeUTFBytes(value);
        out.writeShort(bytes.length);
        out.writeBytes(bytes);
        out.writeByte(0);
    }

    function request(id:Int, name:String) {
        var body = new ByteArray();
        body.endian = Endian.LITTLE_ENDIAN;
        body.writeByte(2);
        body.writeUnsignedInt(id);
        body.writeUnsignedInt(0);
        body.writeUnsignedInt(0);
        writeString(body, "demo");
        writeString(body, name);
        socket.writeUnsignedInt(FRAME_MAGIC);
        socket.writeUnsignedInt(body.length);
        socket.writeBytes(body);
    }

    function readString(from:ByteArray):String {
        var n = from.readUnsignedShort();
        var value = from.readUTFBytes(n);
        from.readByte();
        return value;
    }

    function parse() {
        buffer.position = 0;
        if (!greeted) {
            if (buffer.length < 4) {
                return;
            }
            if (buffer.readUTFBytes(4) != "KQFS") {
                echo("not a file service");
                socket.close();
                return;
            }
            greeted = true;
        }
        while (buffer.length - buffer.position >= 8) {
            var start = buffer.position;
            var magic:UInt = buffer.readUnsignedInt();
        var wanted:UInt = FRAME_MAGIC;
            var length:Int = buffer.readUnsignedInt();
            if (magic != wanted) {
                echo("bad frame");
                socket.close();
                return;
            }
            var available:Int = buffer.length - buffer.position;
            if (available < length) {
                buffer.position = start;
                break;
            }
            var body = new ByteArray();
            body.endian = Endian.LITTLE_ENDIAN;
            buffer.readBytes(body, 0, length);
            onReply(body);
        }
        var rest = new ByteArray();
        rest.endian = Endian.LITTLE_ENDIAN;
        if (buffer.length > buffer.position) {
            buffer.readBytes(rest, 0, buffer.length - buffer.position);
        }
        buffer = rest;
    }

    function onReply(body:ByteArray) {
        body.readUnsignedByte();  // command 2
        var id:Int = body.readUnsignedInt();
        body.readUnsignedInt();
        body.readUnsignedInt();
        readString(body);  // tag
        var status = body.readUnsignedByte();
        var length:Int = body.readUnsignedInt();
        var name = id >= 1 && id <= names.length ? names[id - 1] : "?";
        if (status != 0) {
            echo("file " + name + " failed");
            return;
        }
        var data = new ByteArray();
        if (length > 0) {
            body.readBytes(data, 0, length);
        }
        echo("file " + name + " " + length + " bytes");
        if (StringTools.endsWith(name, ".png")) {
            var loader = new Loader();
            loader.x = gallery.numChildren * 140;
            loader.loadBytes(data);
            gallery.addChild(loader);
        } else {
            data.position = 0;
            var field = text(gallery.numChildren * 140, 0, 300, 120, 14, 0xffe080);
            field.text = data.readUTFBytes(data.length);
            gallery.addChild(field);
        }
    }
}
