#!/usr/bin/python3
"""The Flash page's resting sound output (src/res/flash/audio.js) in a real web view with the engine's own
audio context, driven by a mixer that works as Ruffle's does: it queues buffers of 4096 frames back to back,
makes a source node for each, and mixes the next one when one ends.

While the output rests the context is suspended, and the engine frees a context's source nodes only while
it renders: every node made on the suspended context stays for good. So the test counts the engine's
source nodes made while the context was suspended (none may be) and those started while connected to
nothing (none may be: their sound is lost), and checks that the mixer goes on at
its pace while the output rests, that a buffer holding sound wakes the output and plays on the engine's
context, and that the output rests again after it.

Usage: sound_rest_page_test.py AUDIO_JS   (on a display; exits 0 when every check holds)"""
import json
import pathlib
import subprocess
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

# Counts the engine's source nodes by the real state of their context when they were made (installed
# before audio.js, which makes its nodes through the engine's own createBufferSource).
COUNTER = """
const realState = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, "state").get;
const realCreate = BaseAudioContext.prototype.createBufferSource;
const realStart = AudioBufferSourceNode.prototype.start;
const unstarted = new Set();  // made on a suspended context and not started
window.made = {running: 0, suspended: 0, closed: 0};
window.unstarted = () => unstarted.size;
BaseAudioContext.prototype.createBufferSource = function () {
    const node = realCreate.call(this);
    const state = realState.call(this);
    window.made[state]++;
    if (state === "suspended") {
        unstarted.add(node);
    }
    return node;
};
// A source node started while connected to nothing plays into nothing: its sound is lost.
const realConnect = AudioNode.prototype.connect;
const realDisconnect = AudioNode.prototype.disconnect;
const connected = new WeakSet();
window.startedUnconnected = 0;
AudioNode.prototype.connect = function (...args) {
    connected.add(this);
    return realConnect.apply(this, args);
};
AudioNode.prototype.disconnect = function (...args) {
    if (args.length === 0) {
        connected.delete(this);
    }
    return realDisconnect.apply(this, args);
};
AudioBufferSourceNode.prototype.start = function (...args) {
    unstarted.delete(this);
    if (!connected.has(this)) {
        window.startedUnconnected++;
    }
    return realStart.apply(this, args);
};
"""

# A mixer as Ruffle's: two buffers ahead, each started where the last ends; its "ended" handler is set
# after start, as wasm-bindgen's calls may come. Phases: 2.5 s silent, a 0.5 s tone, 2.5 s silent.
MIXER = """
const ctx = new AudioContext();
const frames = 4096;
const log = {ended: 0, endedSilent: 0, toneQueued: 0, phases: []};
let phase = "silent", when = 0;
const mix = () => {
    const buffer = ctx.createBuffer(2, frames, 44100);
    if (phase === "tone") {
        log.toneQueued++;
        for (let c = 0; c < 2; c++) {
            const samples = buffer.getChannelData(c);
            for (let i = 0; i < frames; i++) samples[i] = 0.2 * Math.sin(i / 10);
        }
    }
    const node = ctx.createBufferSource();
    node.buffer = buffer;
    node.connect(ctx.destination);
    when = Math.max(when, ctx.currentTime);
    node.start(when);
    when += buffer.duration;
    const silent = phase !== "tone";
    node.onended = () => {
        log.ended++;
        if (silent) log.endedSilent++;
        mix();
    };
};
const mark = (name) => log.phases.push({name, real: realState.call(ctx), made: {...window.made},
                                        unstarted: window.unstarted(), ended: log.ended,
                                        unconnected: window.startedUnconnected});
window.onclick = () => {
    window.onclick = null;
    ctx.resume().then(() => {
        mark("start");
        mix();
        mix();
        setTimeout(() => { mark("rested"); phase = "tone"; }, 2500);
        setTimeout(() => { mark("tone"); phase = "silent"; }, 3000);
        setTimeout(() => mark("tone-end"), 3300);
        setTimeout(() => { mark("rested-again"); document.title = "done " + JSON.stringify(log); }, 5500);
    });
};
document.title = "ready";
"""


def run_page(audio_js):
    page = ("<!DOCTYPE html><html><body style='width:400px;height:300px'><script>" + COUNTER +
            "</script><script>" + audio_js + "</script><script>" + MIXER + "</script></body></html>")
    window = Gtk.Window()
    view = WebKit2.WebView()
    view.get_settings().set_media_playback_requires_user_gesture(True)
    window.add(view)
    window.set_default_size(400, 300)
    window.move(0, 0)
    result = {}

    def on_title(*_):
        title = view.get_title() or ""
        if title == "ready":
            # The engine starts a page's sound once the user has acted on it.
            GLib.timeout_add(300, lambda: subprocess.call(["xdotool", "mousemove", "100", "100", "click", "1"])
                             and False)
        elif title.startswith("done "):
            result.update(json.loads(title[5:]))
            Gtk.main_quit()

    def give_up():
        print("sound rest page: no result in 30 s (title %r)" % view.get_title())
        Gtk.main_quit()

    view.connect("notify::title", on_title)
    window.show_all()
    view.load_html(page, "http://localhost/")
    GLib.timeout_add_seconds(30, give_up)
    Gtk.main()
    return result


def main():
    audio_js = pathlib.Path(sys.argv[1]).read_text()
    log = run_page(audio_js)
    if not log:
        return 1
    phases = {p["name"]: p for p in log["phases"]}
    print("sound rest page: " + json.dumps(log["phases"]))
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    # (the wrapped context reports "running" while it rests; the counter sees the engine's own state)
    check(phases["rested"]["real"] == "suspended", "the output did not rest after 2.5 s of silence")
    check(phases["rested-again"]["real"] == "suspended", "the output did not rest again after the tone")
    check(phases["tone-end"]["real"] == "running", "the tone did not wake the output")
    check(phases["rested-again"]["unstarted"] == 0,
          "%d of the engine's source nodes were made on the suspended context and never started"
          % phases["rested-again"]["unstarted"])
    check(phases["tone-end"]["made"]["running"] > phases["rested"]["made"]["running"],
          "the tone did not play on the engine's context")
    check(phases["rested-again"]["unconnected"] == 0,
          "%d of the engine's source nodes were started connected to nothing (the first sound after a rest "
          "went nowhere)" % phases["rested-again"]["unconnected"])
    # ~10.8 buffers a second: the mixer goes on at its pace while the output rests.
    for start, end in (("start", "rested"), ("tone-end", "rested-again")):
        ended = phases[end]["ended"] - phases[start]["ended"]
        check(18 <= ended <= 32, "%d buffers ended between %s and %s (about 24 expected)" % (ended, start, end))
    check(log["toneQueued"] > 0, "no tone was mixed")
    for failure in failures:
        print("sound rest page: FAIL - " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
