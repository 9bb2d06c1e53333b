// A stand-in for a D-Bus-activated screenshot application. The bus starts it when a launch asks
// for it; it takes a while to come up, as a large application does, then serves
// org.freedesktop.Application and appends each URI that Open() receives, one a line, to a file.
//
//   dbus_application <bus name> <object path> <record file> <start-up delay, seconds>

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char kInterface[] =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "<method name='Open'><arg type='as' name='uris' direction='in'/>"
    "<arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "<method name='ActivateAction'><arg type='s' name='name' direction='in'/>"
    "<arg type='av' name='parameter' direction='in'/><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer recordPath) {
  if (std::strcmp(method, "Open") == 0) {
    GVariantIter* uris = nullptr;
    GVariant* platformData = nullptr;
    g_variant_get(parameters, "(as@a{sv})", &uris, &platformData);
    if (FILE* record = std::fopen(static_cast<const char*>(recordPath), "a")) {
      const gchar* uri = nullptr;
      while (g_variant_iter_loop(uris, "&s", &uri)) std::fprintf(record, "%s\n", uri);
      std::fclose(record);
    }
    g_variant_iter_free(uris);
    g_variant_unref(platformData);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  ::sleep(static_cast<unsigned>(std::atoi(argv[4])));
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_STARTER, nullptr, nullptr);
  if (bus == nullptr) return 1;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  const GDBusInterfaceVTable vtable{handleCall, nullptr, nullptr, {}};
  // The object first, then the name: the bus hands over the queued Open() once the name is ours.
  g_dbus_connection_register_object(bus, argv[2], node->interfaces[0], &vtable, argv[3], nullptr, nullptr);
  g_bus_own_name_on_connection(bus, argv[1], G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add_seconds(30, quit, loop);
  g_main_loop_run(loop);
  return 0;
}
