#!/usr/bin/python3
"""The page's own fetch, the peer of the movie's URLLoader in the transfer benchmark: a web view
(WebKitGTK, as the client's) opens PAGE, a page on the same nginx whose script fetches the big files,
all at once, ROUNDS times, and puts its figures into the title. Prints the movie's kind of lines
("transfer big round <n> files <count> bytes <total> ms <elapsed>").

Usage: page_fetch.py PAGE_URL"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    window = Gtk.Window()
    view = WebKit2.WebView()
    window.add(view)
    window.set_default_size(400, 300)
    result = {"code": 1}

    def on_title(*_):
        title = view.get_title() or ""
        if title.startswith("transfer done"):
            for line in title.split("|")[1:]:
                print(line, flush=True)
            result["code"] = 0
            Gtk.main_quit()
        elif title.startswith("transfer failed"):
            print(title, file=sys.stderr)
            Gtk.main_quit()

    def give_up():
        print("page fetch: no result in time", file=sys.stderr)
        Gtk.main_quit()

    view.connect("notify::title", on_title)
    window.show_all()
    view.load_uri(sys.argv[1])
    GLib.timeout_add_seconds(60, give_up)
    Gtk.main()
    sys.exit(result["code"])


if __name__ == "__main__":
    main()
