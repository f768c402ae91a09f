/*
 * Builds a one-use GTK menu from a list of items, pops it up at the pointer or at a root-window
 * point, and reports the outcome through callbacks run from the main loop's idle turns. Activating
 * an item queues its choice, while deactivating the menu queues the teardown one turn later. The
 * chosen callback therefore comes first, then the menu is destroyed and the closed callback runs.
 */
#include "platform/ui/PopupMenu.h"

#include <gtk/gtk.h>

namespace platform::ui {

namespace {

struct MenuChoice {
    std::function<void(int)> chosen;
    int id = 0;
};

void DeleteChoice(gpointer data, GClosure* /*closure*/) {
    delete static_cast<MenuChoice*>(data);
}

// The idle callback works on its own copy, because destroying the menu frees the choice attached
// to the item.
void OnItemActivate(GtkMenuItem* /*item*/, MenuChoice* choice) {
    // Run once the menu is gone, so the handler may close windows.
    auto* deferred = new MenuChoice(*choice);
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* c = static_cast<MenuChoice*>(data);
            if (c->chosen) {
                c->chosen(c->id);
            }
            delete c;
            return G_SOURCE_REMOVE;
        },
        deferred);
}

struct Closing {
    GtkWidget* menu;
    std::function<void()> closed;
};

void DeleteClosing(gpointer data, GClosure* /*closure*/) {
    delete static_cast<Closing*>(data);
}

gboolean FinishClosing(gpointer data) {
    auto* closing = static_cast<Closing*>(data);
    // Destroying the menu drops its signal closures, which frees the Closing attached to it and
    // the items' choices. The copy held here stays valid for the callback below.
    gtk_widget_destroy(closing->menu);
    if (closing->closed) {
        closing->closed();
    }
    delete closing;
    return G_SOURCE_REMOVE;
}

void OnMenuDeactivate(GtkMenuShell* shell, Closing* data) {
    auto* closing = new Closing{GTK_WIDGET(shell), data->closed};
    // The shell deactivates before the chosen item activates: wait one idle turn more than the item.
    g_idle_add(
        [](gpointer pending) -> gboolean {
            g_idle_add(FinishClosing, pending);
            return G_SOURCE_REMOVE;
        },
        closing);
}

GtkWidget* BuildMenu(const std::vector<MenuItem>& items, const std::function<void(int id)>& chosen,
                     std::function<void()> closed) {
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem& item : items) {
        GtkWidget* entry = item.checkable ? gtk_check_menu_item_new_with_label(item.text.c_str())
                                          : gtk_menu_item_new_with_label(item.text.c_str());
        if (item.checkable) {
            // Set before the handler is connected: changing the active state emits "activate",
            // which would otherwise report a checked item as chosen while the menu is still being
            // built.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(entry), item.checked ? TRUE : FALSE);
        }
        auto* choice = new MenuChoice{chosen, item.id};
        g_signal_connect_data(entry, "activate", G_CALLBACK(OnItemActivate), choice, DeleteChoice,
                              static_cast<GConnectFlags>(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    // The menu destroys itself once it has been closed, after the chosen item's handler has run.
    g_signal_connect_data(menu, "deactivate", G_CALLBACK(OnMenuDeactivate),
                          new Closing{menu, std::move(closed)}, DeleteClosing, static_cast<GConnectFlags>(0));
    return menu;
}

}  // namespace

void ShowPopupMenu(const std::vector<MenuItem>& items, std::function<void(int id)> chosen) {
    gtk_menu_popup_at_pointer(GTK_MENU(BuildMenu(items, chosen, nullptr)), nullptr);
}

void ShowPopupMenuAt(int x, int y, const std::vector<MenuItem>& items, std::function<void(int id)> chosen,
                     std::function<void()> closed) {
    GtkWidget* menu = BuildMenu(items, chosen, std::move(closed));
    // A one-pixel anchor in root-window coordinates; the matching north-west gravities put the
    // menu's top-left corner on it.
    const GdkRectangle at = {x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace platform::ui
