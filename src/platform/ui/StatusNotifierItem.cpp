/*
 * Exports a tray icon and its menu on the session bus and keeps it registered with the status
 * notifier watcher. Three asynchronous facts decide what happens: whether a watcher owns its name,
 * whether it reports a host, and whether the item's own bus name has been acquired. Their
 * callbacks update the shared flags, try the registration again and pass through NotifyStatus,
 * which reports a changed status. Calls from a host are answered at once, and the handlers they
 * lead to run later from the main loop through Defer. Destruction cancels the pending bus calls,
 * so their callbacks must check for cancellation before they touch the object.
 */
#include "platform/ui/StatusNotifierItem.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/Log.h"
#include "platform/ui/Image.h"

namespace platform::ui {

namespace {

// Serves both as the watcher's bus name and as the name of its interface in the calls below.
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kItemPath[] = "/StatusNotifierItem";
// The menu is exported at this path and the Menu property hands the same path to hosts, so the two
// must agree.
constexpr char kMenuPath[] = "/MenuBar";
constexpr int kBusTimeoutMs = 5000;

// GIO checks incoming calls and property reads against this description before they reach the
// vtable. A property added here also needs a matching branch in OnGetProperty unless an empty
// string is a valid value for it.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Activate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="SecondaryActivate"><arg type="i" name="x" direction="in"/><arg type="i" name="y" direction="in"/></method>
    <method name="Scroll"><arg type="i" name="delta" direction="in"/><arg type="s" name="orientation" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg type="s" name="status"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// The description is parsed once, on first use, and kept for the life of the process. The lookup
// needs the interface name in the XML to equal kItemInterface.
GDBusInterfaceInfo* InterfaceInfo() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node != nullptr ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

// Answers a floating value, so whoever receives it must sink it or pass it on to something that
// does. The element type is given explicitly because an empty array has no child to take it from.
GVariant* NoPixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The icon as the item's pixmap: width, height and ARGB32 pixels, not premultiplied, in network byte order.
GVariant* Pixmaps(const CImage& icon) {
    // Surfaces of another format, or none at all, give an empty array rather than an error. Either
    // way the caller gets a full reference that it must release.
    cairo_surface_t* surface = icon.Surface();
    if (surface == nullptr || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return g_variant_ref_sink(NoPixmaps());
    }
    // Pending drawing has to reach the memory before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<guint8> bytes;
    bytes.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, which may be larger than width * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            // Cairo stores colours multiplied by alpha, so each is divided back with rounding:
            // alpha 128 and stored value 64 give (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and
            // avoids dividing by zero, and the cap at 255 handles a stored value larger than its
            // alpha.
            auto channel = [&](int shift) {
                const uint32_t value = (pixel >> shift) & 0xFF;
                return static_cast<guint8>(
                    alpha == 0 ? 0 : std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
            };
            // Pushing alpha, red, green and blue one byte at a time gives network order whatever
            // the machine's own byte order is.
            bytes.push_back(static_cast<guint8>(alpha));
            bytes.push_back(channel(16));
            bytes.push_back(channel(8));
            bytes.push_back(channel(0));
        }
    }
    // The bytes are copied into the variant, so the vector may go out of scope. The "@ay" below
    // then takes over this floating value.
    GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    g_variant_builder_add(&builder, "(ii@ay)", width, height, pixels);
    return g_variant_ref_sink(g_variant_builder_end(&builder));
}

// Accepts null, which is what the finish calls leave in the error on success.
bool Cancelled(const GError* error) {
    return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// Until the proxy answers, the status rests on the caller's `watcherPresent`. The proxy flag keeps
// the bus from starting a watcher just because this program asks about one.
CStatusNotifierItem::CStatusNotifierItem(GDBusConnection* bus, bool watcherPresent)
    : m_bus(G_DBUS_CONNECTION(g_object_ref(bus))),
      m_cancel(g_cancellable_new()),
      m_watcherPresent(watcherPresent) {
    g_dbus_proxy_new(m_bus, G_DBUS_PROXY_FLAGS_DO_NOT_AUTO_START, nullptr, kWatcherName, kWatcherPath,
                     kWatcherName, m_cancel, OnProxyReady, this);
}

// Remove needs the bus connection, so it runs before the references are dropped. Cancelling makes
// outstanding calls finish with a cancelled error, and tasks already queued by Defer are skipped
// once m_alive is gone.
CStatusNotifierItem::~CStatusNotifierItem() {
    Remove();
    g_cancellable_cancel(m_cancel);
    if (m_watcher != nullptr) {
        g_signal_handlers_disconnect_by_data(m_watcher, this);
        g_object_unref(m_watcher);
    }
    g_object_unref(m_cancel);
    g_object_unref(m_bus);
}

void CStatusNotifierItem::OnProxyReady(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusProxy* proxy = g_dbus_proxy_new_finish(result, &error);
    if (proxy == nullptr) {
        // After a cancellation the object may already be destroyed, so `data` is not touched in
        // that case.
        if (!Cancelled(error)) {
            auto* self = static_cast<CStatusNotifierItem*>(data);
            self->m_watcherPresent = false;
            kolib::Log(kolib::kLogWarning, "tray: cannot watch the status notifier watcher: %s",
                       error->message);
        }
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<CStatusNotifierItem*>(data);
    self->m_watcher = proxy;
    g_signal_connect(proxy, "notify::g-name-owner", G_CALLBACK(OnWatcherOwnerChanged), self);
    g_signal_connect(proxy, "g-signal", G_CALLBACK(OnWatcherSignal), self);
    // An owner that was there when the proxy was made causes no change notification, so the first
    // state is taken by calling the handler directly.
    OnWatcherOwnerChanged(G_OBJECT(proxy), nullptr, self);
}

void CStatusNotifierItem::OnWatcherOwnerChanged(GObject* /*proxy*/, GParamSpec* /*spec*/, gpointer data) {
    auto* self = static_cast<CStatusNotifierItem*>(data);
    // The answer is null when nobody owns the watcher's name; otherwise it is a copy to be freed.
    gchar* owner = g_dbus_proxy_get_name_owner(self->m_watcher);
    const bool present = owner != nullptr;
    g_free(owner);
    if (present != self->m_watcherPresent) {
        kolib::Log(kolib::kLogInfo, "tray: status notifier watcher %s", present ? "appeared" : "gone");
    }
    self->m_watcherPresent = present;
    // Registration and host state belong to the watcher process that held the name. A new owner
    // knows nothing of this item, so both are forgotten and asked for again. With a watcher
    // present the status is kPending until the answers arrive.
    self->m_registered = false;
    self->m_hostRegistered = -1;
    if (present) {
        self->RefreshHost();
        self->RegisterWithWatcher();
    }
    self->NotifyStatus();
}

void CStatusNotifierItem::OnWatcherSignal(GDBusProxy* /*proxy*/, gchar* /*sender*/, gchar* signal,
                                          GVariant* /*parameters*/, gpointer data) {
    // The prefix matches both the registered and the unregistered signal. The state is read again
    // instead of being inferred from the signal, since one host leaving does not mean that none
    // remains.
    if (g_str_has_prefix(signal, "StatusNotifierHost")) {
        static_cast<CStatusNotifierItem*>(data)->RefreshHost();
    }
}

void CStatusNotifierItem::RefreshHost() {
    // Asks the watcher directly, because the proxy's cached property changes only when the watcher
    // announces it with PropertiesChanged.
    g_dbus_connection_call(m_bus, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, m_cancel,
                           OnHostAnswer, this);
}

void CStatusNotifierItem::OnHostAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // The destructor cancels this call, so `data` may be dangling here.
    if (Cancelled(error)) {
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<CStatusNotifierItem*>(data);
    bool host = false;
    if (answer != nullptr) {
        GVariant* value = nullptr;
        g_variant_get(answer, "(v)", &value);
        // A value of another type counts as no host, as does a failed call, and GetStatus then
        // answers kUnavailable.
        host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(answer);
    } else {
        kolib::Log(kolib::kLogWarning, "tray: the watcher does not say whether a host shows items: %s",
                   error->message);
        g_clear_error(&error);
    }
    // The starting value -1 differs from both 0 and 1, so the first answer is logged too.
    if (self->m_hostRegistered != (host ? 1 : 0)) {
        kolib::Log(kolib::kLogInfo, "tray: status notifier host %s", host ? "registered" : "not registered");
    }
    self->m_hostRegistered = host ? 1 : 0;
    self->NotifyStatus();
}

void CStatusNotifierItem::Add(int iconId, const CImage& icon, const std::string& tip,
                              const std::vector<MenuItem>& menu, Handlers handlers) {
    // Adding over an existing icon replaces it, since the object path can be registered once per
    // connection.
    Remove();
    static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
    GError* error = nullptr;
    m_itemRegistration =
        g_dbus_connection_register_object(m_bus, kItemPath, InterfaceInfo(), &vtable, this, nullptr, &error);
    // Zero means the export failed; IsAdded then stays false and nothing else has been set up.
    if (m_itemRegistration == 0) {
        kolib::Log(kolib::kLogWarning, "tray: cannot export the status notifier item: %s", error->message);
        g_clear_error(&error);
        return;
    }
    m_id = iconId;
    m_tip = tip;
    m_menuItems = menu;
    m_handlers = std::move(handlers);
    m_pixmaps = Pixmaps(icon);
    // The choice is handed to the main loop and reports menuChosen before menuClosed. The local
    // copy keeps both callable even if the first one clears m_handlers through Remove.
    m_menu.Export(m_bus, kMenuPath, menu, [this](int itemId) {
        Defer([this, itemId] {
            const Handlers handlers = m_handlers;  // the handler may remove the icon
            if (handlers.menuChosen) {
                handlers.menuChosen(itemId);
            }
            if (handlers.menuClosed) {
                handlers.menuClosed();
            }
        });
    });
    static std::atomic<int> count{0};
    // The process id and a counter shared by all items make each name new: in process 4242 the
    // first Add gives a name ending in "-4242-1" and the next one "-4242-2".
    m_busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    // The name is requested last, when the object and the menu are already exported for anyone who
    // looks them up. Registration continues from OnNameAcquired.
    m_nameOwner = g_bus_own_name_on_connection(m_bus, m_busName.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                               OnNameAcquired, nullptr, this, nullptr);
    kolib::Log(kolib::kLogInfo, "tray icon added: %s (status notifier item %s)", tip.c_str(),
               m_busName.c_str());
}

void CStatusNotifierItem::Remove() {
    // m_itemRegistration marks whether an icon exists, so a repeated call, or the destructor's
    // call after an earlier removal, does nothing.
    if (m_itemRegistration == 0) {
        return;
    }
    // Giving up the name tells the watcher the item is gone.
    g_bus_unown_name(m_nameOwner);
    m_nameOwner = 0;
    m_nameAcquired = false;
    m_registered = false;
    m_registering = false;
    m_menu.Unexport();
    g_dbus_connection_unregister_object(m_bus, m_itemRegistration);
    m_itemRegistration = 0;
    // Leaves the pointer null, for which OnGetProperty has an empty answer.
    g_clear_pointer(&m_pixmaps, g_variant_unref);
    // An activation still waiting in the main loop then finds no mouse handler and does nothing.
    m_handlers = {};
    kolib::Log(kolib::kLogInfo, "tray icon removed");
}

TrayStatus CStatusNotifierItem::GetStatus() const {
    // No watcher, or a watcher that reports no host, means the icon cannot appear. A host state of
    // -1 is not yet a refusal and falls through to kPending, as does an item that is not
    // registered.
    if (!m_watcherPresent || m_hostRegistered == 0) {
        return TrayStatus::kUnavailable;
    }
    return m_registered && m_hostRegistered == 1 ? TrayStatus::kShown : TrayStatus::kPending;
}

void CStatusNotifierItem::OnNameAcquired(GDBusConnection* /*bus*/, const gchar* /*name*/, gpointer data) {
    auto* self = static_cast<CStatusNotifierItem*>(data);
    self->m_nameAcquired = true;
    self->RegisterWithWatcher();
}

void CStatusNotifierItem::RegisterWithWatcher() {
    // Called both when the name is acquired and when a watcher appears, in either order; the call
    // that finds both conditions met goes through. The last two flags prevent a second
    // registration.
    if (!m_nameAcquired || !m_watcherPresent || m_registered || m_registering) {
        return;
    }
    m_registering = true;
    g_dbus_connection_call(m_bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", m_busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kBusTimeoutMs, m_cancel, OnRegisterAnswer, this);
}

void CStatusNotifierItem::OnRegisterAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (Cancelled(error)) {
        g_clear_error(&error);
        return;
    }
    auto* self = static_cast<CStatusNotifierItem*>(data);
    // Cleared on failure as well, so that a later watcher can be tried. After a refusal nothing
    // retries until the watcher's owner changes or the icon is added again.
    self->m_registering = false;
    if (answer == nullptr) {
        kolib::Log(kolib::kLogWarning, "tray: the watcher refused the item: %s", error->message);
        g_clear_error(&error);
        return;
    }
    g_variant_unref(answer);
    // Remove does not cancel this call, because m_cancel also covers the proxy and the host query.
    if (self->m_itemRegistration == 0) {
        return;  // removed meanwhile
    }
    self->m_registered = true;
    kolib::Log(kolib::kLogInfo, "tray: item registered with the status notifier watcher");
    self->NotifyStatus();
}

void CStatusNotifierItem::NotifyStatus() {
    const TrayStatus status = GetStatus();
    if (status == m_toldStatus) {
        return;
    }
    // Recorded before delivery, so further calls with the same status queue nothing more.
    m_toldStatus = status;
    if (m_statusChanged) {
        // The receiver may remove the icon or hide and show windows: not from inside the bus's dispatch.
        Defer([this, status] {
            // Checked again because the handler may have been replaced with an empty one since the
            // task was queued.
            if (m_statusChanged) {
                m_statusChanged(status);
            }
        });
    }
}

// The queued task holds a weak reference to m_alive, which expires with the item. Tasks may
// therefore capture `this` directly. The idle callback frees the task whether or not it ran.
void CStatusNotifierItem::Defer(std::function<void()> task) {
    struct Pending {
        std::weak_ptr<bool> alive;
        std::function<void()> task;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            if (!pending->alive.expired()) {
                pending->task();
            }
            delete pending;
            return G_SOURCE_REMOVE;
        },
        new Pending{m_alive, std::move(task)});
}

void CStatusNotifierItem::OnMethodCall(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                       const gchar* /*path*/, const gchar* /*interface*/, const gchar* method,
                                       GVariant* parameters, GDBusMethodInvocation* invocation,
                                       gpointer data) {
    auto* self = static_cast<CStatusNotifierItem*>(data);
    // The reply goes out before any work, so the host does not wait for a handler. An empty reply
    // fits every declared method, as none has output arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (g_strcmp0(method, "Activate") == 0) {
        kolib::Log(kolib::kLogInfo, "tray: activated by the tray host");
        self->Defer([self] {
            const Handlers handlers = self->m_handlers;  // the handler may remove the icon
            if (handlers.mouse) {
                handlers.mouse(self->m_id, TrayMouse::kLeftUp);
            }
        });
    } else if (g_strcmp0(method, "ContextMenu") == 0) {
        // Hosts that do not read the exported menu ask the item to show it.
        gint32 x = 0;
        gint32 y = 0;
        g_variant_get(parameters, "(ii)", &x, &y);
        self->Defer([self, x, y] {
            ShowPopupMenuAt(x, y, self->m_menuItems, self->m_handlers.menuChosen,
                            self->m_handlers.menuClosed);
        });
    }
    // SecondaryActivate (a middle click) and Scroll mean nothing here.
}

GVariant* CStatusNotifierItem::OnGetProperty(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                             const gchar* /*path*/, const gchar* /*interface*/,
                                             const gchar* property, GError** /*error*/, gpointer data) {
    auto* self = static_cast<CStatusNotifierItem*>(data);
    const std::string name = property;
    if (name == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (name == "Id") {
        const char* program = g_get_prgname();
        return g_variant_new_string(program != nullptr ? program : "launcher");
    }
    if (name == "Title") {
        return g_variant_new_string(self->m_tip.c_str());
    }
    if (name == "Status") {
        return g_variant_new_string("Active");
    }
    if (name == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (name == "IconPixmap") {
        // The caller takes over one reference, so the stored pixmaps need an extra one to survive
        // the read.
        return self->m_pixmaps != nullptr ? g_variant_ref(self->m_pixmaps) : NoPixmaps();
    }
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        return NoPixmaps();
    }
    if (name == "ToolTip") {
        // The fields are icon name, icon pixmaps, title and text; the tip goes in as the title.
        return g_variant_new("(s@a(iiay)ss)", "", NoPixmaps(), self->m_tip.c_str(), "");
    }
    if (name == "ItemIsMenu") {
        return g_variant_new_boolean(FALSE);
    }
    if (name == "Menu") {
        return g_variant_new_object_path(kMenuPath);
    }
    // Valid because every declared property without a branch above has type "s".
    return g_variant_new_string("");  // the icon names, theme path and movie: none
}

}  // namespace platform::ui
