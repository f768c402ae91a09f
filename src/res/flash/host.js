// The page side of the Flash control: it runs Ruffle with one movie at a time and carries the movie's
// external calls and fscommands to the host, the host's calls to the movie's callbacks, the movie's
// sockets to the host's relay and its HTTP requests through the host.
"use strict";
(() => {
    const post = (message) => window.webkit.messageHandlers.flashHost.postMessage(message);
    const log = (text) => post({ kind: "log", text: String(text) });

    // Ruffle runs the movie's ExternalInterface.call(name, ...args) as
    // `new Function("return (" + name + ")(...arguments);")`. Like the Flash control, this control hands
    // every such call to its host by name instead: the name is never run as page script, whatever the
    // movie puts into it. The host answers later, so the movie's call returns no value.
    const callPattern = /^return \(([\s\S]*)\)\(\.\.\.arguments\);$/;
    const RealFunction = window.Function;
    window.Function = new Proxy(RealFunction, {
        construct(target, args, newTarget) {
            if (args.length === 1 && typeof args[0] === "string") {
                const match = callPattern.exec(args[0]);
                if (match !== null) {
                    const name = match[1];
                    return (...values) => {
                        post({ kind: "call", name, args: values });
                        return undefined;
                    };
                }
            }
            return Reflect.construct(target, args, newTarget === window.Function ? target : newTarget);
        },
    });

    // The movie's HTTP requests: http and https go through the host, which has no same-origin rule, as
    // the Flash player had none; the control's own files come from its scheme; nothing else is fetched.
    const realFetch = window.fetch.bind(window);
    const ownScheme = location.protocol;
    window.fetch = async (input, init) => {
        const request = new Request(input, init);
        const url = new URL(request.url);
        if (url.protocol === ownScheme) {
            return realFetch(request);
        }
        if (url.protocol !== "http:" && url.protocol !== "https:") {
            throw new TypeError("The Flash control does not fetch " + url.protocol + " addresses");
        }
        const bodyless = request.method === "GET" || request.method === "HEAD";
        const body = bodyless ? undefined : await request.arrayBuffer();
        return realFetch(ownScheme + "//player/http?" + encodeURIComponent(request.url), {
            method: request.method,
            headers: request.headers,
            body,
        });
    };

    // The movie's sockets reach the host's relay as WebSockets, and every message the relay sends arrives
    // as a fresh ArrayBuffer that Ruffle's listener copies into the player's own memory at once. Left to the
    // collector, those buffers (the game's files: hundreds of kilobytes a second) pile up between two full
    // collections and the page's memory rises and falls by a hundred megabytes and more. Once the player's
    // listener has had a message, its buffer is detached, which gives its bytes back there and then.
    let relayPrefix = null;
    const releaseMessage = (event) => {
        const data = event.data;
        if (data instanceof ArrayBuffer && !data.detached) {
            data.transfer(0);
        }
    };
    const canRelease = typeof ArrayBuffer.prototype.transfer === "function";

    let catchAll = null;  // the catch-all's address without its mailbox

    // Where the player wants a socket to go, as it wrote it into the catch-all's mailbox: the port in four
    // hex digits, the host's length in bytes in two, then its bytes in hex. The host decides whether the
    // movie may go there (its socket policy, as the Flash player asked for it) while the player waits, so
    // that a refused socket fails at once in the movie (an IO error, as in the Flash player) and nothing
    // it writes goes anywhere. A grant comes as a ticket that the relay takes once.
    const catchAllAddress = (address) => {
        const mailbox = address.slice(catchAll.length);
        const port = parseInt(mailbox.slice(0, 4), 16);
        const length = parseInt(mailbox.slice(4, 6), 16);
        const host = mailbox.slice(6, 6 + 2 * length);
        const question = new XMLHttpRequest();
        question.open("GET", ownScheme + "//player/socket/" + port + "/" + host, false);
        try {
            question.send();
        } catch (error) {
            log("socket question failed: " + error);
        }
        if (question.status !== 200 || question.responseText === "") {
            throw new DOMException("The movie may not open this socket", "SecurityError");
        }
        return relayPrefix + "to/" + question.responseText;
    };

    // The other way, Ruffle hands the socket what the movie wrote as a Blob made of byte arrays. The web
    // engine sends a Blob by loading it from a blob: address of its own, and its memory cache keeps a
    // record of every such load for good (a few KB each, twenty a second for a game that asks for a file
    // every 50 ms). So the bytes of blobs made from byte arrays are kept beside them, and the relay's
    // sockets send those bytes instead of the blob: the same bytes, in the same order, with no load.
    const blobBytes = new WeakMap();
    const RealBlob = window.Blob;
    window.Blob = new Proxy(RealBlob, {
        construct(target, args, newTarget) {
            const blob = Reflect.construct(target, args, newTarget === window.Blob ? target : newTarget);
            const parts = args[0];
            if (Array.isArray(parts) && parts.length > 0 && parts.every((part) => ArrayBuffer.isView(part))) {
                // Copied now: a part may be a view of the player's memory, which changes after this call.
                const bytes = new Uint8Array(blob.size);
                let at = 0;
                for (const part of parts) {
                    bytes.set(new Uint8Array(part.buffer, part.byteOffset, part.byteLength), at);
                    at += part.byteLength;
                }
                blobBytes.set(blob, bytes);
            }
            return blob;
        },
    });

    const RealWebSocket = window.WebSocket;
    window.WebSocket = new Proxy(RealWebSocket, {
        construct(target, args, newTarget) {
            if (catchAll !== null && String(args[0]).startsWith(catchAll)) {
                args = [catchAllAddress(String(args[0])), ...args.slice(1)];
            }
            const socket = Reflect.construct(target, args, newTarget === window.WebSocket ? target : newTarget);
            if (relayPrefix === null || !String(args[0]).startsWith(relayPrefix)) {
                return socket;
            }
            // The player gets what arrived on its sockets when it ticks, which it does at animation
            // frames: an arrival asks for an early one.
            const frames = window.flashFrames;
            if (frames && typeof frames.frameSoon === "function") {
                socket.addEventListener("message", () => frames.frameSoon());
            }
            const send = socket.send;
            socket.send = function (data) {
                const bytes = data instanceof RealBlob ? blobBytes.get(data) : undefined;
                return send.call(this, bytes !== undefined ? bytes : data);
            };
            if (canRelease) {
                // The release listens after the player's own (listeners run in the order they were added).
                const addListener = socket.addEventListener;
                let releasing = false;
                socket.addEventListener = function (type, listener, options) {
                    addListener.call(this, type, listener, options);
                    if (type === "message" && !releasing) {
                        releasing = true;
                        addListener.call(this, "message", releaseMessage);
                    }
                };
            }
            return socket;
        },
    });

    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        publicPath: ownScheme + "//player/ruffle/",
        polyfills: false,
    };

    // A movie of one empty frame: loading it starts the player before the real movie is known.
    const emptyMovie = new Uint8Array([
        0x46, 0x57, 0x53, 0x0a, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00,
    ]);

    const fromBase64 = (text) => {
        if (typeof Uint8Array.fromBase64 === "function") {
            return Uint8Array.fromBase64(text).buffer;
        }
        const binary = atob(text);
        const bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) {
            bytes[i] = binary.charCodeAt(i);
        }
        return bytes.buffer;
    };

    let player = null;
    let socketProxy = [];
    let rendering = {};
    let wantPlaying = true;  // the host's last play or stop
    let warming = null;  // the empty movie's load while the player starts ahead of its movie
    let muted = false;  // the host's last mute: a new movie starts at the volume its player had

    const applyVolume = () => {
        if (player !== null) {
            player.volume = muted ? 0 : 1;
        }
    };

    // Ruffle gives up on a movie it cannot go on with (a fault of its own, a movie it cannot read) by
    // replacing the stage with its own page of explanations and links to its project. This control's host
    // explains it in its own words instead: the page goes before it is ever drawn, and the host hears why.
    const watchForGivingUp = (target) => {
        const root = target.shadowRoot;
        if (!root) {
            return;
        }
        let told = false;
        const observer = new MutationObserver(() => {
            const page = root.getElementById("panic");
            if (page === null) {
                return;
            }
            const details = page.querySelector("textarea");
            const text = (details !== null ? details.value || details.textContent : page.textContent) || "";
            page.remove();
            if (!told && target === player) {
                told = true;
                observer.disconnect();
                // Ruffle's report names the error first; its stack and the rest are for Ruffle's tracker.
                const cause = text.split("Error stack:")[0].split("\n").map((line) => line.trim())
                    .filter((line) => line !== "" && !line.startsWith("#"));
                post({ kind: "gaveUp", error: cause.join(" ").slice(0, 500) });
            }
        });
        observer.observe(root, { childList: true, subtree: true });
    };

    const newPlayer = () => {
        if (player !== null) {
            player.remove();
        }
        player = window.RufflePlayer.newest().createPlayer();
        player.onFSCommand = (command, args) => {
            post({ kind: "fscommand", command: String(command), args: String(args) });
            return true;
        };
        player.addEventListener("loadedmetadata", () => {
            const m = player.metadata;
            if (m && m.width) {
                post({ kind: "metadata", width: m.width, height: m.height, frameRate: m.frameRate });
            }
        });
        document.body.appendChild(player);
        watchForGivingUp(player);
        return player;
    };

    const loadBytes = async (data, serial) => {
        const target = newPlayer();
        try {
            await target.ruffle().load({
                data,
                swfFileName: "movie.swf",
                allowScriptAccess: true,
                autoplay: "on",
                unmuteOverlay: "hidden",
                splashScreen: false,
                preloader: false,
                contextMenu: "off",
                menu: false,
                letterbox: "off",
                warnOnUnsupportedContent: false,
                showSwfDownload: false,
                allowFullscreen: false,
                openUrlMode: "allow",
                upgradeToHttps: false,
                logLevel: "error",
                socketProxy,
                ...rendering,
                // While the page is hidden (its window minimised, put away or covered) the movie runs on
                // as it did in the Flash player: Ruffle ticks it from a worker's timer at its frame rate,
                // with its scripts, timers, sockets and loads, and draws nothing. A game server would
                // drop a player whose movie stopped answering. Shown again, it draws its current frame.
                backgroundExecutionMode: "mainThread",
            });
            if (target === player) {
                applyVolume();
                // Ruffle starts its unseen ticks when the page goes hidden: a movie started on a page
                // already hidden would wait for the page to be shown.
                if (document.hidden) {
                    document.dispatchEvent(new Event("visibilitychange"));
                }
                target.focus();
                post({ kind: "loaded", serial, ok: true });
            }
        } catch (error) {
            post({ kind: "loaded", serial, ok: false, error: String(error) });
        }
    };

    window.flashHost = {
        // Sockets to these loopback ports (the file service) go through the host's relay at `relay`
        // (ends with "/"); any other socket goes there too, by the catch-all (the last entry: empty host,
        // port 0), whose address ends in a mailbox of `mailboxLength` characters where the player writes
        // the destination; the host decides whether the movie may reach it.
        setSocketRelay(relay, ports, mailboxLength) {
            relayPrefix = relay;
            socketProxy = [];
            for (const port of ports) {
                for (const host of ["127.0.0.1", "localhost"]) {
                    socketProxy.push({ host, port, proxyUrl: relay + port });
                }
            }
            if (mailboxLength > 0) {
                catchAll = relay + "any/";
                socketProxy.push({ host: "", port: 0, proxyUrl: catchAll + "0".repeat(mailboxLength) });
            }
        },
        // Ruffle's renderer and quality for the movies loaded from now on.
        setRendering(renderer, quality) {
            rendering = { preferredRenderer: renderer, quality };
        },
        warm() {
            warming = (async () => {
                await loadBytes(emptyMovie.buffer.slice(0), 0);
                // Playing, the empty movie would still be drawn every frame while it waits for its movie.
                if (player !== null) {
                    player.pause();
                }
            })();
        },
        // Loads the movie with this serial: its bytes in base64, or fetched from the control's scheme when
        // the host did not send them along.
        async load(serial, inlineBytes) {
            // A player still starting is let finish: a load that replaced it half-way would start the
            // runtime a second time.
            if (warming !== null) {
                const started = warming;
                warming = null;
                await started;
            }
            let data;
            try {
                if (typeof inlineBytes === "string") {
                    data = fromBase64(inlineBytes);
                } else {
                    const response = await realFetch(ownScheme + "//player/movie/" + serial);
                    if (!response.ok) {
                        throw new Error("status " + response.status);
                    }
                    data = await response.arrayBuffer();
                }
            } catch (error) {
                post({ kind: "loaded", serial, ok: false, error: "movie bytes: " + error });
                return;
            }
            await loadBytes(data, serial);
        },
        // Answers whether the movie had the callback; only callbacks the movie registered count.
        call(name, args) {
            if (player === null || !Object.prototype.hasOwnProperty.call(player, name)) {
                return false;
            }
            try {
                player[name](...args);
            } catch (error) {
                log("callback " + name + " failed: " + error);
            }
            return true;
        },
        play() {
            wantPlaying = true;
            if (player !== null) {
                player.play();
            }
        },
        stop() {
            wantPlaying = false;
            if (player !== null) {
                player.pause();
            }
        },
        focus() {
            if (player !== null) {
                player.focus();
            }
        },
        // Silences the movie (its sounds go on in time, unheard) or gives it its sound back.
        setMuted(on) {
            muted = Boolean(on);
            applyVolume();
        },
    };
    // The page is hidden while its window is minimised, put away or covered: Ruffle then runs the movie
    // undrawn (see load). The host's log says when, with how many frames the still-frame filter drew and
    // dropped.
    document.addEventListener("visibilitychange", () => {
        const counts = window.flashFrames ? window.flashFrames.counts : {drawn: 0, dropped: 0, hiddenCalls: 0};
        post({ kind: "visibility", hidden: document.hidden, drawn: counts.drawn, dropped: counts.dropped,
               hiddenCalls: counts.hiddenCalls });
        // Ruffle plays a movie on when its page is shown again if it played when hidden: a stop that the
        // host asked for meanwhile must hold. Ruffle's own listener runs after this one.
        if (!document.hidden && !wantPlaying) {
            setTimeout(() => {
                if (player !== null && !wantPlaying) {
                    player.pause();
                }
            }, 0);
        }
    });
    window.addEventListener("error", (event) => log("page error: " + event.message));
    // What the page's content security policy stopped (a movie's "javascript:" address among them).
    document.addEventListener("securitypolicyviolation", (event) =>
        log("page policy stopped " + event.violatedDirective + ": " + (event.blockedURI || "inline script")));
    window.addEventListener("unhandledrejection", (event) => log("page error: " + event.reason));
})();
