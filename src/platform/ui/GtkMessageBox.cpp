/*
 * Shows modal GTK dialogs, either a plain message with OK or a question with OK and Cancel. Both
 * are built by NewMessageDialog, then run in a nested main loop by gtk_dialog_run, so the caller
 * waits for the answer while events are still handled, and are destroyed afterwards.
 */
#include "platform/ui/GtkMessageBox.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "base/Log.h"
#include "platform/ui/TopWindow.h"

namespace platform::ui {

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 900;
constexpr int kTitleBarExtra = 160;  // the window manager's buttons and margins beside the caption

GtkWidget* NewMessageDialog(GtkWindow* parent, const std::string& text, const std::string& caption,
                            GtkButtonsType buttons) {
    // The text goes through "%s" so that percent signs in it are not read as format directives.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, buttons, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // A fixed size (no maximise button) wide enough for the whole caption in the title bar, which
    // window managers draw with about the same font, beside their buttons.
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    PangoLayout* layout = gtk_widget_create_pango_layout(dialog, caption.c_str());
    int captionWidth = 0;
    pango_layout_get_pixel_size(layout, &captionWidth, nullptr);
    g_object_unref(layout);
    // With a caption 300 pixels wide the request is 460; 100 gives 260, raised to 320, and 800
    // gives 960, cut to 900. The height of -1 leaves it to the content.
    gtk_widget_set_size_request(dialog, std::clamp(captionWidth + kTitleBarExtra, kMinWidth, kMaxWidth), -1);
    return dialog;
}

}  // namespace

void CGtkMessageBox::Show(const std::string& text, const std::string& caption) {
    GtkWidget* dialog = NewMessageDialog(nullptr, text, caption, GTK_BUTTONS_OK);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

bool AskOkCancel(CTopWindow* owner, const std::string& text, const std::string& caption) {
    // An owner whose widget does not exist is treated like no owner.
    GtkWindow* parent =
        owner != nullptr && owner->Widget() != nullptr ? GTK_WINDOW(owner->Widget()) : nullptr;
    // Starts without buttons because the Cancel widget is needed below for the focus.
    GtkWidget* dialog = NewMessageDialog(parent, text, caption, GTK_BUTTONS_NONE);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    GtkWidget* cancel = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_widget_grab_focus(cancel);
    kolib::Log(kolib::kLogInfo, "question: %s / %s", text.c_str(), caption.c_str());
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    kolib::Log(kolib::kLogInfo, "question answered: %s", response == GTK_RESPONSE_OK ? "OK" : "Cancel");
    // Only the OK button gives true; closing the dialog yields another response and counts as
    // Cancel.
    return response == GTK_RESPONSE_OK;
}

}  // namespace platform::ui
