// Keeps the helper library non-empty while a folder has no sources yet.
namespace escdesk_sim_anchor {
int anchor = 0;
}
