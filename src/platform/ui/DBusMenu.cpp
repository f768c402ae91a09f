/*
 * Offers a flat list of menu items on D-Bus through the com.canonical.dbusmenu interface, so that
 * a tray host can draw the menu and report clicks. Export registers the object, and GDBus then
 * calls OnMethodCall and OnGetProperty until Unexport. On the bus an entry is a position: 0 is the
 * root, and 1 up to the item count are the items, while the chosen callback gets the item's own
 * id. Layout and EntryProperties build the answers from m_items, and HandleEvent turns a click
 * into that callback.
 */
#include "platform/ui/DBusMenu.h"

#include <set>

#include "base/Log.h"

namespace platform::ui {

namespace {

constexpr char kInterface[] = "com.canonical.dbusmenu";
constexpr guint32 kRevision = 1;  // the layout never changes while exported

// GDBus checks calls against this description before passing them on, so OnMethodCall can unpack
// parameters by these signatures without testing their types. A signature changed here has to
// change in the matching g_variant_get and g_variant_new formats too.
constexpr char kIntrospection[] = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

GDBusInterfaceInfo* InterfaceInfo() {
    // Parsed once and kept for the life of the process: the interface info returned belongs to the
    // node and would go with it.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return node != nullptr ? g_dbus_node_info_lookup_interface(node, kInterface) : nullptr;
}

GVariant* EmptyIds() {
    return g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0);
}

}  // namespace

CDBusMenu::~CDBusMenu() {
    Unexport();
}

// Replaces an earlier export. The members are filled only once registration has succeeded, so
// after a failure the object stands as unexported. GDBus gets this as a bare pointer, so the
// object must stay in place until Unexport, which the destructor calls.
bool CDBusMenu::Export(GDBusConnection* bus, const std::string& path, const std::vector<MenuItem>& items,
                       std::function<void(int itemId)> chosen) {
    Unexport();
    // No setter is needed, as the properties are all declared read-only.
    static const GDBusInterfaceVTable vtable = {OnMethodCall, OnGetProperty, nullptr, {}};
    GError* error = nullptr;
    const guint registration =
        g_dbus_connection_register_object(bus, path.c_str(), InterfaceInfo(), &vtable, this, nullptr, &error);
    if (registration == 0) {
        kolib::Log(kolib::kLogWarning, "tray: cannot export the menu: %s",
                   error != nullptr ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // Takes a reference of its own, since Unexport needs the connection later, whatever the caller
    // does with its own.
    m_bus = G_DBUS_CONNECTION(g_object_ref(bus));
    m_registration = registration;
    m_items = items;
    m_chosen = std::move(chosen);
    return true;
}

// Calling it twice or before Export has no effect. Unregistering needs m_bus, so the reference is
// dropped after it. An empty m_chosen keeps HandleEvent from reporting a choice.
void CDBusMenu::Unexport() {
    if (m_registration != 0) {
        g_dbus_connection_unregister_object(m_bus, m_registration);
        m_registration = 0;
    }
    g_clear_object(&m_bus);
    m_chosen = nullptr;
}

// Answers a new floating variant, which the caller must pack into another or release, or null for
// an entry out of range. With three items, entry 2 is m_items[1], entry 3 the last, and entry 4 or
// -1 gives null.
GVariant* CDBusMenu::EntryProperties(int entry) const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (entry == 0) {
        g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else if (entry > 0 && static_cast<size_t>(entry) <= m_items.size()) {
        const MenuItem& item = m_items[static_cast<size_t>(entry) - 1];
        g_variant_builder_add(&builder, "{sv}", "label", g_variant_new_string(item.text.c_str()));
        g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
        if (item.checkable) {
            g_variant_builder_add(&builder, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
            g_variant_builder_add(&builder, "{sv}", "toggle-state",
                                  g_variant_new_int32(item.checked ? 1 : 0));
        }
    } else {
        // A builder that isn't ended has to be cleared, or what it allocated leaks.
        g_variant_builder_clear(&builder);
        return nullptr;
    }
    return g_variant_builder_end(&builder);
}

// Builds the triple of entry, properties and children. With two items, Layout(0) holds Layout(1)
// and Layout(2), which have no children, so the recursion is one level deep.
GVariant* CDBusMenu::Layout(int entry) const {
    GVariant* properties = EntryProperties(entry);
    if (properties == nullptr) {
        return nullptr;
    }
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (entry == 0) {
        for (size_t i = 1; i <= m_items.size(); ++i) {
            g_variant_builder_add(&children, "v", Layout(static_cast<int>(i)));
        }
    }
    // The @ takes the finished properties variant with its floating reference; av takes the
    // builder and ends it.
    return g_variant_new("(i@a{sv}av)", entry, properties, &children);
}

// True means that the entry exists, even if the event is ignored; a click on the root is such a
// case, as it has no item behind it.
bool CDBusMenu::HandleEvent(int entry, const char* event) const {
    if (entry < 0 || static_cast<size_t>(entry) > m_items.size()) {
        return false;
    }
    // Hosts also report "opened", "closed" and "hovered"; only a click on an entry means a choice.
    if (entry > 0 && g_strcmp0(event, "clicked") == 0 && m_chosen) {
        kolib::Log(kolib::kLogInfo, "tray: menu item %d chosen through the tray host",
                   m_items[static_cast<size_t>(entry) - 1].id);
        m_chosen(m_items[static_cast<size_t>(entry) - 1].id);
    }
    return true;
}

// Each call is answered exactly once, which also gives up the reference to the invocation; hence
// the return after an error inside a branch.
void CDBusMenu::OnMethodCall(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                             const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<CDBusMenu*>(data);
    if (g_strcmp0(method, "GetLayout") == 0) {
        gint32 parent = 0;
        gint32 depth = 0;
        g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
        GVariant* layout = self->Layout(parent);
        if (layout == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                       "no such menu entry");
            return;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", kRevision, layout));
    } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
        GVariantIter* ids = nullptr;
        g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
        GVariantBuilder result;
        g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        // Each entry once, whatever a peer asks: a list of one id repeated a million times gets one answer.
        std::set<gint32> answered;
        while (g_variant_iter_next(ids, "i", &id)) {
            if (!answered.insert(id).second) {
                continue;
            }
            // Unknown ids are left out of the answer rather than failing the call.
            if (GVariant* properties = self->EntryProperties(id)) {
                g_variant_builder_add(&result, "(i@a{sv})", id, properties);
            }
        }
        g_variant_iter_free(ids);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    } else if (g_strcmp0(method, "GetProperty") == 0) {
        gint32 id = 0;
        const gchar* name = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &name);
        GVariant* properties = self->EntryProperties(id);
        // The value found has a reference of its own, so the properties can be released first.
        // Those are still floating: sinking and then unreferencing frees them.
        GVariant* value = properties != nullptr ? g_variant_lookup_value(properties, name, nullptr) : nullptr;
        if (properties != nullptr) {
            g_variant_unref(g_variant_ref_sink(properties));
        }
        if (value == nullptr) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                       "no such property");
            return;
        }
        // The tuple takes another reference to the value, so this one is dropped afterwards.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        g_variant_unref(value);
    } else if (g_strcmp0(method, "Event") == 0) {
        gint32 id = 0;
        const gchar* event = nullptr;
        g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
        // Answer first: the choice may run a question in a nested loop.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        self->HandleEvent(id, event);
    } else if (g_strcmp0(method, "EventGroup") == 0) {
        GVariantIter* events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        // The events are sorted out first, so that the bad ids are known for the answer and the
        // choices run after it, as for Event.
        std::vector<std::pair<int, std::string>> valid;
        gint32 id = 0;
        const gchar* event = nullptr;
        while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
            // The same range as in HandleEvent: with three items, 0 to 3 are valid and 4 lands in
            // idErrors.
            if (id < 0 || static_cast<size_t>(id) > self->m_items.size()) {
                g_variant_builder_add(&errors, "i", id);
            } else {
                valid.emplace_back(id, event);
            }
        }
        g_variant_iter_free(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
        for (const auto& [entry, name] : valid) {
            self->HandleEvent(entry, name.c_str());
        }
    } else if (g_strcmp0(method, "AboutToShow") == 0) {
        // The host need not fetch the layout again, as the items stay as exported.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", EmptyIds(), EmptyIds()));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "no such method");
    }
}

GVariant* CDBusMenu::OnGetProperty(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
                                   const gchar* /*interface*/, const gchar* property, GError** /*error*/,
                                   gpointer /*self*/) {
    if (g_strcmp0(property, "Version") == 0) {
        return g_variant_new_uint32(3);
    }
    if (g_strcmp0(property, "TextDirection") == 0) {
        return g_variant_new_string("ltr");
    }
    if (g_strcmp0(property, "Status") == 0) {
        return g_variant_new_string("normal");
    }
    // Reached only for the one property left, as GDBus refuses those that the introspection
    // doesn't declare. The empty array names no extra icon folder.
    return g_variant_new_strv(nullptr, 0);  // IconThemePath
}

}  // namespace platform::ui
