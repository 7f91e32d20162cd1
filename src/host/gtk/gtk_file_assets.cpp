/*
 * Turns the answer of serve_file_asset into a WebKit response. A body from a file is wrapped in a
 * small GInputStream subclass that owns the descriptor and reads one range of it on demand; any
 * other body is served from memory. The request is finished before the bytes are read, so the
 * stream must carry everything it needs by itself.
 */
#include "host/gtk/gtk_file_assets.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::gtk {

namespace {

// A stream over `remaining` bytes of a file from `offset`. WebKit reads it
// through the default asynchronous read, which runs on GIO's worker threads.
struct RavloRangeStream {
  // Must stay the first member: GObject treats a pointer to this struct as a pointer to its
  // parent, and the casts below rely on that.
  GInputStream parent_instance;
  int fd;
  guint64 offset;
  guint64 remaining;
};

struct RavloRangeStreamClass {
  GInputStreamClass parent_class;
};

// Generates the type's registration and the parent class pointer used in finalize, and expects the
// init and class_init functions below under these exact names.
G_DEFINE_TYPE(RavloRangeStream, ravlo_range_stream, G_TYPE_INPUT_STREAM)

gssize ravlo_range_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<RavloRangeStream*>(stream);
  // Zero means end of stream to GIO. With 100 bytes remaining and a buffer of 64, successive reads
  // give 64, 36 and then 0, even if the file goes on.
  if (self->remaining == 0 || self->fd < 0) return 0;
  gsize want = count < self->remaining ? count : static_cast<gsize>(self->remaining);
  for (;;) {
    // pread takes the position as an argument, so the stream does not depend on the descriptor's
    // own file position. A signal that interrupts the read just repeats it.
    ssize_t n = ::pread(self->fd, buffer, want, static_cast<off_t>(self->offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first, since the calls that build the error may change it.
      int e = errno;
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(e), std::strerror(e));
      return -1;
    }
    // A file cut short while it is served ends the body early.
    if (n == 0) self->remaining = 0;
    self->offset += static_cast<guint64>(n);
    self->remaining -= static_cast<guint64>(n);
    return n;
  }
}

// Setting the descriptor to -1 keeps finalize from closing the same number again, which might by
// then belong to another file.
gboolean ravlo_range_stream_close(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<RavloRangeStream*>(stream);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  return TRUE;
}

// Covers a stream dropped without an explicit close. The parent's finalize runs last, after the
// fields here are done with.
void ravlo_range_stream_finalize(GObject* object) {
  auto* self = reinterpret_cast<RavloRangeStream*>(object);
  if (self->fd >= 0) ::close(self->fd);
  self->fd = -1;
  G_OBJECT_CLASS(ravlo_range_stream_parent_class)->finalize(object);
}

void ravlo_range_stream_class_init(RavloRangeStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ravlo_range_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = ravlo_range_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = ravlo_range_stream_close;
}

void ravlo_range_stream_init(RavloRangeStream* self) {
  // GObject zeroes new instances, and 0 is a valid descriptor, so an unused stream would otherwise
  // close standard input.
  self->fd = -1;
  self->offset = 0;
  self->remaining = 0;
}

// Takes the descriptor over: release() leaves the OwnedFd empty, and the stream closes it from
// then on.
GInputStream* range_stream_new(OwnedFd file, uint64_t offset, uint64_t length) {
  auto* self = static_cast<RavloRangeStream*>(g_object_new(ravlo_range_stream_get_type(), nullptr));
  self->fd = file.release();
  self->offset = offset;
  self->remaining = length;
  return G_INPUT_STREAM(self);
}

}  // namespace

void answer_asset_request(WebKitURISchemeRequest* request, const AssetScope& scope) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = request_headers ? soup_message_headers_get_one(request_headers, "Range") : nullptr;
  // An absent Range header is passed as nullopt, which keeps it distinct from a header with an
  // empty value.
  AssetAnswer answer =
      serve_file_asset(scope, path ? path : "", range ? std::optional<std::string_view>(range) : std::nullopt);

  GInputStream* stream = nullptr;
  gint64 length = 0;
  if (answer.file.valid()) {
    stream = range_stream_new(std::move(answer.file), answer.offset, answer.length);
    // The announced length is that of the range, not of the file: for 50 bytes from offset 100 it
    // is 50.
    length = static_cast<gint64>(answer.length);
  } else {
    // g_bytes_new copies the text, because answer is gone when this function returns while WebKit
    // may still be reading.
    GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    length = static_cast<gint64>(answer.text.size());
  }
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  // The headers replace what the response carried, the content type
  // included, so it is among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.mime.c_str());
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers, so they are not released here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request and the response hold their own references by now; these two only give up the
  // local ones.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace host::gtk
