// Still frames: Ruffle's canvas renderer draws the whole stage on every frame of the movie, even when
// nothing on it changed, and without a GPU every one of those frames costs the processor the whole
// picture. This script sits between Ruffle and the page's 2D canvas: the drawing calls of a frame (one
// animation-frame callback) on the shown canvas are held back and compared with those of the frame the
// canvas already shows. When they are the same calls with the same values, on the same objects (or paths
// built by the same steps), from the same canvas state, and nothing they draw from has changed since, the
// frame would draw the same pixels: it is dropped. Otherwise it is drawn as it came, in the order it came.
//
// What could make the same calls draw something else is watched: a path, gradient or pattern that a drawn
// frame used and that is changed afterwards, a canvas it drew from that is drawn into or resized, fonts
// that finish loading. Anything that cannot be watched (pixel arrays, pictures of the page, WebGL
// canvases, functions) makes the frame drawn. A call that reads the canvas or its state during a frame,
// and any drawing elsewhere that the held calls depend on, draws what was held back first and lets the
// rest of the frame through.
"use strict";
(() => {
    const Context = window.CanvasRenderingContext2D;
    const RealPath = window.Path2D;
    if (typeof Context !== "function" || typeof RealPath !== "function" ||
        typeof window.requestAnimationFrame !== "function") {
        return;
    }
    const has = (name) => typeof window[name] === "function";
    const contextKinds = [Context.prototype];
    if (has("OffscreenCanvasRenderingContext2D")) {
        contextKinds.push(window.OffscreenCanvasRenderingContext2D.prototype);
    }

    // Methods that draw or change the state and answer nothing: these are held back during a frame.
    const drawingMethods = [
        "arc", "arcTo", "beginPath", "bezierCurveTo", "clearRect", "clip", "closePath", "drawFocusIfNeeded",
        "drawImage", "ellipse", "fill", "fillRect", "fillText", "lineTo", "moveTo", "putImageData",
        "quadraticCurveTo", "rect", "reset", "resetTransform", "restore", "rotate", "roundRect", "save",
        "scale", "setLineDash", "setTransform", "stroke", "strokeRect", "strokeText", "transform", "translate",
    ];
    // Methods that read the canvas or its state: what was held back is drawn first.
    const readingMethods = [
        "getImageData", "getLineDash", "getTransform", "isContextLost", "isPointInPath", "isPointInStroke",
        "measureText", "createPattern",
    ];
    // State properties: a set is held back like a call; a read draws what was held back first.
    const stateProperties = [
        "direction", "fillStyle", "filter", "font", "fontKerning", "fontStretch", "fontVariantCaps",
        "globalAlpha", "globalCompositeOperation", "imageSmoothingEnabled", "imageSmoothingQuality",
        "letterSpacing", "lineCap", "lineDashOffset", "lineJoin", "lineWidth", "miterLimit", "shadowBlur",
        "shadowColor", "shadowOffsetX", "shadowOffsetY", "strokeStyle", "textAlign", "textBaseline",
        "textRendering", "wordSpacing",
    ];

    const real = new Map();  // method name, or "set:"/"get:" and a property name -> the browser's own
    let startProperties = null;  // the state properties this browser has, once known

    const pathSteps = new WeakMap();  // a path -> the steps that built it, or null when they are unknown
    const used = new WeakSet();  // paths, gradients, patterns and canvases that a drawn frame drew from
    const drawnByOthers = new WeakSet();  // canvases with another kind of context (WebGL): changes unseen
    let generation = 0;  // moves whenever something a drawn frame drew from changes
    const noteChanged = (object) => {
        if (used.has(object)) {
            generation++;
        }
    };

    // What the real context of a shown canvas has for the state key: per open save level (the base level
    // first) how many clips it added, and how often it was reset; and the frame its canvas shows:
    // {ops, start, generation}. A clip inside a save ends with its restore; one left open stays in the
    // state that the next frame starts from.
    const clipsOf = new WeakMap();
    const resetsOf = new WeakMap();
    const shown = new WeakMap();
    const counts = {drawn: 0, dropped: 0, early: 0, hiddenCalls: 0};

    // The frame being held back. Its calls are kept flat, as name, argument count, arguments, in arrays
    // that are used again frame after frame (a frame holds about a thousand calls).
    const frame = {context: null, ops: [], start: [], uses: new Set(), drawAnyway: false};
    let inFrame = false;
    let passThrough = false;  // the held calls were drawn early: the rest of the frame goes straight on

    const isShownCanvas = (context) =>
        context instanceof Context && context.canvas instanceof HTMLCanvasElement && context.canvas.isConnected;

    // Runs one call on the real context, keeping the clips and resets that the state key holds.
    const runReal = (context, name, args) => {
        if (name.charCodeAt(0) === 0x24) {  // "$" + property: a state set
            real.get(name).call(context, args[0]);
            return undefined;
        }
        if (name === "save" || name === "restore" || name === "clip" || name === "reset") {
            let clips = clipsOf.get(context);
            if (clips === undefined) {
                clips = [0];
                clipsOf.set(context, clips);
            }
            if (name === "save") {
                clips.push(0);
            } else if (name === "restore") {
                if (clips.length > 1) {
                    clips.pop();
                }
            } else if (name === "clip") {
                clips[clips.length - 1]++;
            } else {
                clips.length = 1;
                clips[0] = 0;
                resetsOf.set(context, (resetsOf.get(context) || 0) + 1);
            }
        }
        return real.get(name).apply(context, args);
    };

    // The state a frame starts from: what can be read back, the transform, the open saves and their clips,
    // the resets and the canvas size. Written into `into`.
    const readStart = (context, into) => {
        into.length = 0;
        const m = real.get("getTransform").call(context);
        const clips = clipsOf.get(context);
        into.push(clips === undefined ? "0" : clips.join(), resetsOf.get(context) || 0, m.a, m.b, m.c, m.d, m.e, m.f,
                  context.canvas.width, context.canvas.height, real.get("getLineDash").call(context).join());
        startProperties ??= stateProperties.filter((name) => real.has("get:" + name));
        for (const name of startProperties) {
            into.push(real.get("get:" + name).call(context));
        }
    };

    // Paths are compared by the steps that built them: Ruffle builds new ones for every frame.
    const sameValue = (a, b) => {
        if (Object.is(a, b)) {
            return true;
        }
        if (a instanceof RealPath && b instanceof RealPath) {
            const x = pathSteps.get(a);
            const y = pathSteps.get(b);
            return x != null && y != null && sameValues(x, y);
        }
        return false;
    };
    const sameValues = (a, b) => {
        if (a.length !== b.length) {
            return false;
        }
        for (let i = 0; i < a.length; i++) {
            if (!sameValue(a[i], b[i])) {
                return false;
            }
        }
        return true;
    };

    // Whether an argument can be compared: values, and objects whose changes are watched.
    const watchable = (value) => {
        if (value === null || typeof value !== "object") {
            return typeof value !== "function";
        }
        if (value instanceof RealPath) {
            return pathSteps.get(value) != null;
        }
        if ((has("CanvasGradient") && value instanceof CanvasGradient) ||
            (has("CanvasPattern") && value instanceof CanvasPattern)) {
            return true;
        }
        if (value instanceof HTMLCanvasElement || (has("OffscreenCanvas") && value instanceof OffscreenCanvas)) {
            return !drawnByOthers.has(value);
        }
        return has("ImageBitmap") && value instanceof ImageBitmap;  // never changes
    };

    const runOps = (context, ops) => {
        for (let i = 0; i < ops.length;) {
            const name = ops[i];
            const count = ops[i + 1];
            runReal(context, name, ops.slice(i + 2, i + 2 + count));
            i += 2 + count;
        }
    };

    const afterDrawing = () => {
        for (const object of frame.uses) {
            used.add(object);
        }
        frame.uses.clear();
        frame.ops.length = 0;
        frame.context = null;
        frame.drawAnyway = false;
    };

    // Draws what was held back; the rest of the frame goes straight on.
    const release = () => {
        if (frame.context === null) {
            return;
        }
        const context = frame.context;
        shown.delete(context);
        runOps(context, frame.ops);
        afterDrawing();
        passThrough = inFrame;
    };

    const endFrame = () => {
        inFrame = false;
        passThrough = false;
        const context = frame.context;
        if (context === null) {
            return;
        }
        const before = shown.get(context);
        if (!frame.drawAnyway && before !== undefined && before.generation === generation &&
            sameValues(before.start, frame.start) && sameValues(before.ops, frame.ops)) {
            counts.dropped++;
            frame.uses.clear();
            frame.ops.length = 0;
            frame.context = null;
            return;  // the canvas already shows this frame
        }
        counts.drawn++;
        runOps(context, frame.ops);
        // The frame's arrays become the shown frame's; the old ones are used for the next frame. A later
        // frame draws the same pixels only from the state this one started from: one that left its state
        // changed (a transform, a style, a clip, an open save) differs there, so the next one is drawn.
        const record = before || {ops: [], start: [], generation: 0};
        const ops = record.ops;
        record.ops = frame.ops;
        frame.ops = ops;
        const start = record.start;
        record.start = frame.start;
        frame.start = start;
        shown.set(context, record);
        afterDrawing();
        // Drawing the frame changed nothing it drew from.
        record.generation = generation;
    };

    // A canvas whose context the browser lost and restored is blank: its next frame is drawn.
    const watched = new WeakSet();
    const watchLoss = (context) => {
        const canvas = context.canvas;
        if (watched.has(canvas)) {
            return;
        }
        watched.add(canvas);
        for (const type of ["contextlost", "contextrestored"]) {
            canvas.addEventListener(type, () => {
                shown.delete(context);
                generation++;
            });
        }
    };

    // A drawing call or state set on a 2D context of the page.
    const onDrawing = (context, name, args) => {
        if (inFrame && !passThrough && (frame.context === context || (frame.context === null && isShownCanvas(context)))) {
            if (frame.context === null) {
                frame.context = context;
                readStart(context, frame.start);
                watchLoss(context);
            }
            const ops = frame.ops;
            if (name === "setTransform" && args.length === 1 && args[0] !== null && typeof args[0] === "object") {
                const m = args[0];
                ops.push(name, 6, m.a ?? m.m11 ?? 1, m.b ?? m.m12 ?? 0, m.c ?? m.m21 ?? 0, m.d ?? m.m22 ?? 1,
                         m.e ?? m.m41 ?? 0, m.f ?? m.m42 ?? 0);
                return undefined;
            }
            ops.push(name, args.length);
            for (const arg of args) {
                ops.push(arg);
                if (arg !== null && typeof arg === "object") {
                    frame.uses.add(arg);
                }
                if (!watchable(arg)) {
                    frame.drawAnyway = true;
                }
            }
            return undefined;
        }
        // Ruffle draws the stage on the ticks it runs while the page is hidden too, each time the whole
        // picture. Nobody sees a hidden page: the shown canvas keeps the picture it has, and the first
        // frame after the page is shown again is compared with that picture (see endFrame).
        if (document.hidden && isShownCanvas(context)) {
            counts.hiddenCalls++;
            return undefined;
        }
        // Not held: drawn now, after anything held that it could change.
        if (frame.context !== null && (frame.uses.has(context.canvas) || isShownCanvas(context))) {
            release();
        }
        shown.delete(context);
        noteChanged(context.canvas);
        return runReal(context, name, args);
    };

    // Drawing on an offscreen canvas.
    const onOtherDrawing = (canvas) => {
        if (frame.context !== null && frame.uses.has(canvas)) {
            release();
        }
        noteChanged(canvas);
    };
    const onReading = (context) => {
        if (frame.context !== null && frame.context === context) {
            release();
        }
    };

    for (const proto of contextKinds) {
        const mine = proto === Context.prototype;
        for (const name of drawingMethods) {
            const own = Object.getOwnPropertyDescriptor(proto, name);
            if (!own || typeof own.value !== "function") {
                continue;
            }
            const browser = own.value;
            if (mine) {
                real.set(name, browser);
            }
            proto[name] = mine
                ? function (...args) { return onDrawing(this, name, args); }
                : function (...args) { onOtherDrawing(this.canvas); return browser.apply(this, args); };
        }
        for (const name of readingMethods) {
            const own = Object.getOwnPropertyDescriptor(proto, name);
            if (!own || typeof own.value !== "function") {
                continue;
            }
            const browser = own.value;
            if (mine) {
                real.set(name, browser);
            }
            proto[name] = name === "createPattern"
                ? function (...args) {
                    // A pattern is a picture of its source as it is now: what is held back must be in it.
                    if (frame.context !== null && args[0] === frame.context.canvas) {
                        release();
                    }
                    return browser.apply(this, args);
                }
                : function (...args) {
                    onReading(this);
                    return browser.apply(this, args);
                };
        }
        for (const name of stateProperties) {
            const own = Object.getOwnPropertyDescriptor(proto, name);
            if (!own || !own.set || !own.get) {
                continue;
            }
            if (mine) {
                real.set("$" + name, own.set);
                real.set("get:" + name, own.get);
            }
            Object.defineProperty(proto, name, {
                configurable: true,
                enumerable: own.enumerable,
                get() {
                    onReading(this);
                    return own.get.call(this);
                },
                set: mine
                    ? function (value) { onDrawing(this, "$" + name, [value]); }
                    : function (value) { onOtherDrawing(this.canvas); own.set.call(this, value); },
            });
        }
    }

    // Gradients and patterns that a drawn frame used and that change afterwards.
    const watchChanges = (kind, methods) => {
        if (typeof kind !== "function") {
            return;
        }
        for (const name of methods) {
            const own = Object.getOwnPropertyDescriptor(kind.prototype, name);
            if (!own || typeof own.value !== "function") {
                continue;
            }
            kind.prototype[name] = function (...args) {
                if (frame.context !== null && frame.uses.has(this)) {
                    release();
                }
                noteChanged(this);
                return own.value.apply(this, args);
            };
        }
    };
    watchChanges(window.CanvasGradient, ["addColorStop"]);
    watchChanges(window.CanvasPattern, ["setTransform"]);

    // Paths keep the steps that built them: numbers only, or another path whose steps are known.
    const matrixNumbers = (m) => m == null
        ? [1, 0, 0, 1, 0, 0]
        : [m.a ?? m.m11 ?? 1, m.b ?? m.m12 ?? 0, m.c ?? m.m21 ?? 0, m.d ?? m.m22 ?? 1, m.e ?? m.m41 ?? 0,
           m.f ?? m.m42 ?? 0];
    for (const name of ["addPath", "arc", "arcTo", "bezierCurveTo", "closePath", "ellipse", "lineTo", "moveTo",
                        "quadraticCurveTo", "rect", "roundRect"]) {
        const own = Object.getOwnPropertyDescriptor(RealPath.prototype, name);
        if (!own || typeof own.value !== "function") {
            continue;
        }
        RealPath.prototype[name] = function (...args) {
            if (frame.context !== null && frame.uses.has(this)) {
                release();
            }
            noteChanged(this);
            const steps = pathSteps.get(this);
            if (steps != null) {
                if (name === "addPath") {
                    const added = pathSteps.get(args[0]);
                    if (added == null) {
                        pathSteps.set(this, null);
                    } else {
                        steps.push(name, ...matrixNumbers(args[1]), added.length, ...added);
                    }
                } else if (args.every((arg) => typeof arg === "number" || typeof arg === "boolean")) {
                    steps.push(name, args.length, ...args);
                } else {
                    pathSteps.set(this, null);
                }
            }
            return own.value.apply(this, args);
        };
    }
    const Path = function Path2D(from) {
        if (!new.target) {
            throw new TypeError("Failed to construct 'Path2D': Please use the 'new' operator");
        }
        const path = from === undefined ? new RealPath() : new RealPath(from);
        if (from === undefined) {
            pathSteps.set(path, []);
        } else if (typeof from === "string") {
            pathSteps.set(path, ["svg", from]);
        } else {
            const steps = pathSteps.get(from);
            pathSteps.set(path, steps == null ? null : steps.slice());
        }
        return path;
    };
    Path.prototype = RealPath.prototype;
    window.Path2D = Path;

    // A canvas resized is cleared; one with a WebGL context changes unseen.
    for (const kind of [window.HTMLCanvasElement, window.OffscreenCanvas]) {
        if (typeof kind !== "function") {
            continue;
        }
        for (const name of ["width", "height"]) {
            const own = Object.getOwnPropertyDescriptor(kind.prototype, name);
            if (!own || !own.set) {
                continue;
            }
            Object.defineProperty(kind.prototype, name, {
                configurable: true,
                enumerable: own.enumerable,
                get: own.get,
                set(value) {
                    if (frame.context !== null && (frame.uses.has(this) || frame.context.canvas === this)) {
                        release();
                    }
                    generation++;
                    own.set.call(this, value);
                },
            });
        }
        const getContext = kind.prototype.getContext;
        kind.prototype.getContext = function (type, ...rest) {
            const context = getContext.call(this, type, ...rest);
            if (context !== null && type !== "2d") {
                drawnByOthers.add(this);
            }
            return context;
        };
    }
    // Text drawn before its font had loaded looks different afterwards.
    if (document.fonts && typeof document.fonts.addEventListener === "function") {
        document.fonts.addEventListener("loadingdone", () => generation++);
    }

    // A frame is one animation-frame callback: Ruffle draws the stage inside it. It is also the only time
    // Ruffle ticks the player, and the tick is when the movie gets what arrived on its sockets: an answer
    // that arrives just after a frame waits for the next one, and a game that asks for one file after
    // another waits a frame for each. So the page may run the waiting callbacks early (frameSoon), as a
    // frame of their own. Ruffle's tick runs no movie frame before one is due (it counts the time the
    // callbacks are given), renders only after a frame ran or the stage changed, and asks for the next
    // animation frame itself.
    const requestFrame = window.requestAnimationFrame.bind(window);
    const cancelFrame = window.cancelAnimationFrame.bind(window);
    const waiting = new Map();  // the id of every callback not yet run -> the callback
    let lastTime = -Infinity;  // the callbacks' times never go back, whichever way a frame came
    const runFrame = (callback, time) => {
        lastTime = Math.max(lastTime, time);
        inFrame = true;
        passThrough = false;
        try {
            callback(lastTime);
        } finally {
            endFrame();
        }
    };

    // Early frames may take this much of the time between two animation frames, so that a flood of
    // arrivals still leaves the display its frames and the page its other work.
    const earlyBudgetMs = 8;
    let earlySpentMs = 0;
    let earlyAsked = false;
    const early = new MessageChannel();
    early.port1.onmessage = () => {
        earlyAsked = false;
        // A hidden page has no animation frames: Ruffle ticks the movie from its own timer there.
        if (document.hidden || waiting.size === 0 || earlySpentMs >= earlyBudgetMs) {
            return;
        }
        const start = performance.now();
        for (const [id, callback] of [...waiting]) {
            waiting.delete(id);
            cancelFrame(id);
            try {
                runFrame(callback, start);
            } catch (error) {
                // Reported as from an animation frame; the other callbacks still run.
                if (typeof window.reportError === "function") {
                    window.reportError(error);
                } else {
                    setTimeout(() => {
                        throw error;
                    });
                }
            }
        }
        counts.early++;
        earlySpentMs += performance.now() - start;
    };
    // Asks for an early frame. It runs in a task of its own after those already queued, so that the
    // arrivals of one burst make one frame.
    const frameSoon = () => {
        if (!earlyAsked) {
            earlyAsked = true;
            early.port2.postMessage(null);
        }
    };

    window.requestAnimationFrame = (callback) => {
        const id = requestFrame((time) => {
            waiting.delete(id);
            earlySpentMs = 0;
            runFrame(callback, time);
        });
        waiting.set(id, callback);
        return id;
    };
    window.cancelAnimationFrame = (id) => {
        waiting.delete(id);
        cancelFrame(id);
    };

    // How many frames of the shown canvas were drawn and how many dropped as repeats, and how many frames
    // ran early.
    window.flashFrames = {counts, frameSoon};
})();
