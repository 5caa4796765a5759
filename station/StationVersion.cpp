// Keeps the station library non-empty while its forms are written.
namespace station {
int libraryMarker() { return 1; }
}
