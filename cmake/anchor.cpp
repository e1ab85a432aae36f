// Keeps a subsystem library non-empty while its folder has no sources yet.
namespace {
[[maybe_unused]] const int kLibraryAnchor = 0;
}
