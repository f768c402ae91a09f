// The movie's sound: Ruffle mixes the movie's sounds into short buffers that it queues one after the other
// on a Web Audio context, and mixes the next one each time one ends. While the context runs, the web
// engine's audio threads and its sound pipeline run too (2–3 % of a core measured on a machine without a
// sound card), for a movie that plays nothing as much as for one that plays music. This
// script lets the output rest while the movie is silent: after a second of silent buffers the context is
// suspended and a timer ends the queued buffers in their place, at the times they would have ended, so
// Ruffle mixes on and the movie's sounds keep their time. The first buffer that holds sound resumes the
// context and plays at once.
//
// While the output rests, the mixer is handed stand-ins for the context's source nodes: the engine lets go
// of its own nodes only while the context runs (it frees them between two rendered quanta), so each one made
// on a suspended context would stay for good, ten a second.
//
// Buffers are started back to back on the context's clock kept here, not at the time Ruffle asks for: its
// own clock runs on while the context is suspended, and would leave a gap as long as the rest before the
// first sound after it.
"use strict";
(() => {
    const RealContext = window.AudioContext || window.webkitAudioContext;
    if (typeof RealContext !== "function") {
        return;
    }
    const quietSeconds = 1;  // silence for this long lets the output rest
    const post = (message) => {
        const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.flashHost;
        if (handler) {
            handler.postMessage(message);
        }
    };
    const wallSeconds = () => performance.now() / 1000;

    const holdsSound = (buffer) => {
        for (let channel = 0; channel < buffer.numberOfChannels; channel++) {
            const samples = buffer.getChannelData(channel);
            for (let i = 0; i < samples.length; i++) {
                if (samples[i] !== 0) {
                    return true;
                }
            }
        }
        return false;
    };

    // What the mixer gets from createBufferSource while the output rests: it keeps what the mixer sets and
    // connects, and plays on the context only if its buffer holds sound (a real node is made then).
    class StandInSource extends EventTarget {
        constructor(start) {
            super();
            this.buffer = null;
            this.onended = null;
            this.loop = false;
            this.targets = [];
            this.start = (...args) => start(this, args);
        }
        connect(...args) {
            this.targets.push(args);
            return args[0];
        }
        disconnect() {
            this.targets = [];
        }
        stop() {}
        end() {
            const event = new Event("ended");
            if (typeof this.onended === "function") {
                this.onended.call(this, event);
            }
            this.dispatchEvent(event);
        }
    }

    // Lets go of an engine node that will not play: off the graph, as far as the context allows, and its
    // "ended" handler taken, the one set now and any the mixer sets later (it may set it after start), so
    // that its stand-in calls it and the node's own end never does.
    const letGo = (node) => {
        try {
            node.disconnect();
        } catch (error) {
            // not connected
        }
        let handler = node.onended;
        node.onended = null;
        Object.defineProperty(node, "onended", {
            configurable: true,
            get: () => handler,
            set: (value) => {
                handler = value;
            },
        });
    };

    // Ends the buffers queued while the output rests, on the wall clock. Paused when the player pauses
    // the sound (its page hidden, the movie stopped), as the context's own clock would be.
    class StandInQueue {
        constructor() {
            // {node (a stand-in, or an engine node that will not play), end (wall seconds) or left
            // (seconds, while paused), timer}
            this.entries = [];
            this.end = 0;
            this.paused = false;
        }
        add(node, seconds) {
            const now = wallSeconds();
            if (!(node instanceof StandInSource)) {
                letGo(node);
            }
            const entry = {node, end: 0, left: 0, timer: 0};
            if (this.paused) {
                entry.left = Math.max(this.end, 0) + seconds;
                this.end = entry.left;
            } else {
                this.end = Math.max(this.end, now) + seconds;
                entry.end = this.end;
            }
            this.entries.push(entry);
            if (!this.paused) {
                this.arm(entry, now);
            }
        }
        arm(entry, now) {
            entry.timer = setTimeout(() => {
                this.entries = this.entries.filter((other) => other !== entry);
                const node = entry.node;
                if (node instanceof StandInSource) {
                    node.end();
                    return;
                }
                const handler = node.onended;  // the one taken from the engine node
                if (typeof handler === "function") {
                    handler.call(node, new Event("ended"));
                }
            }, Math.max(0, (entry.end - now) * 1000));
        }
        pause() {
            if (this.paused) {
                return;
            }
            const now = wallSeconds();
            for (const entry of this.entries) {
                clearTimeout(entry.timer);
                entry.left = Math.max(0, entry.end - now);
            }
            this.end = Math.max(0, this.end - now);
            this.paused = true;
        }
        resume() {
            if (!this.paused) {
                return;
            }
            const now = wallSeconds();
            for (const entry of this.entries) {
                entry.end = now + entry.left;
                this.arm(entry, now);
            }
            this.end = now + this.end;
            this.paused = false;
        }
        clear() {
            for (const entry of this.entries) {
                clearTimeout(entry.timer);
            }
            this.entries = [];
        }
    }

    const counts = {rests: 0, wakes: 0};

    class RestingAudioContext extends RealContext {
        #wanted = true;  // whether the player wants its sound to run (it suspends it while paused)
        #resting = false;
        #closed = false;
        #silent = 0;  // seconds of silent buffers in a row
        #clock = 0;  // the context time where the last buffer started here ends
        #playing = new Map();  // buffers started on the context and not yet ended -> their end time
        #standIns = new StandInQueue();

        get state() {
            const real = super.state;
            return this.#resting && real === "suspended" && this.#wanted ? "running" : real;
        }

        createBufferSource() {
            if (this.#resting && !this.#closed) {
                return new StandInSource((standIn, args) => this.#startStandIn(standIn, args));
            }
            const node = super.createBufferSource();
            const realStart = node.start;
            node.start = (...args) => this.#start(node, realStart, args);
            return node;
        }

        // A silent buffer ends on the timer in its place; one that holds sound wakes the output and plays on
        // a real node made like the stand-in, whose end it passes on.
        #startStandIn(standIn, args) {
            const buffer = standIn.buffer;
            if (buffer !== null && args.length <= 1 && this.#resting && !holdsSound(buffer)) {
                this.#silent += buffer.duration;
                this.#standIns.add(standIn, buffer.duration);
                return undefined;
            }
            const node = super.createBufferSource();
            node.buffer = buffer;
            node.loop = standIn.loop;
            for (const target of standIn.targets) {
                node.connect(...target);
            }
            node.onended = () => standIn.end();
            const realStart = node.start;
            return this.#start(node, realStart, args);
        }

        #start(node, realStart, args) {
            const buffer = node.buffer;
            if (this.#closed || buffer === null || args.length > 1) {
                return realStart.apply(node, args);  // not one of the mixer's whole buffers
            }
            const sound = holdsSound(buffer);
            this.#silent = sound ? 0 : this.#silent + buffer.duration;
            if (this.#resting) {
                if (!sound) {
                    this.#standIns.add(node, buffer.duration);  // made before the rest began
                    return undefined;
                }
                this.#wake();
            }
            this.#clock = Math.max(this.#clock, super.currentTime);
            realStart.call(node, this.#clock);
            this.#clock += buffer.duration;
            this.#playing.set(node, this.#clock);
            node.addEventListener("ended", () => this.#playing.delete(node));
            if (this.#silent >= quietSeconds && this.#wanted && !this.#resting) {
                this.#rest();
            }
            return undefined;
        }

        // The queued buffers are silent: the timer ends them in their place, and the context stops.
        #rest() {
            this.#resting = true;
            counts.rests++;
            const now = super.currentTime;
            const queued = [...this.#playing].sort((a, b) => a[1] - b[1]);
            this.#playing.clear();
            let last = now;
            for (const [node, end] of queued) {
                try {
                    node.stop();
                } catch (error) {
                    // already ended
                }
                this.#standIns.add(node, Math.max(0, end - last));
                last = Math.max(last, end);
            }
            this.#clock = now;
            super.suspend().then(() => this.#report(true), () => {});
        }

        #wake() {
            this.#resting = false;
            counts.wakes++;
            this.#clock = super.currentTime;
            if (this.#wanted) {
                super.resume().then(() => this.#report(false), () => {});
            }
        }

        #report(resting) {
            post({kind: "audio", resting, context: super.state, rests: counts.rests, wakes: counts.wakes});
        }

        resume() {
            this.#wanted = true;
            this.#standIns.resume();
            return this.#resting ? Promise.resolve() : super.resume();
        }

        suspend() {
            this.#wanted = false;
            this.#standIns.pause();
            return super.suspend();
        }

        close() {
            this.#closed = true;
            this.#standIns.clear();
            return super.close();
        }
    }

    window.AudioContext = RestingAudioContext;
    if (window.webkitAudioContext) {
        window.webkitAudioContext = RestingAudioContext;
    }
})();
