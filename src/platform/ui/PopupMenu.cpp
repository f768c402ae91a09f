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

}  // namespace

void ShowPopupMenu(const std::vector<MenuItem>& items, std::function<void(int id)> chosen) {
    GtkWidget* menu = gtk_menu_new();
    for (const MenuItem& item : items) {
        GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
        auto* choice = new MenuChoice{chosen, item.id};
        g_signal_connect_data(entry, "activate", G_CALLBACK(OnItemActivate), choice, DeleteChoice,
                              static_cast<GConnectFlags>(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    // The menu destroys itself once it has been closed.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             [](gpointer data) -> gboolean {
                                 gtk_widget_destroy(GTK_WIDGET(data));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
}

}  // namespace platform::ui
