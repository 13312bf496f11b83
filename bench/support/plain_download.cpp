/*
 * Drives many transfers on one thread through a single libcurl multi handle. The first batch is
 * started up front, and after that each finished transfer starts the next URL, so the number in
 * flight holds until the list runs out. Each transfer carries a pointer to its own Body, which the
 * write callback fills and the completion step reads back.
 */
#include "support/plain_download.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace Korvel::Bench {
namespace {

// Where one transfer's body goes.
struct Body {
  std::vector<char> bytes;
  std::FILE* file = nullptr;
  std::size_t received = 0;
};

// Returning a count other than the one offered makes libcurl fail the transfer, so a short fwrite
// surfaces as the exception thrown in PlainDownload.
std::size_t Take(char* data, std::size_t size, std::size_t count, void* target) {
  auto& body = *static_cast<Body*>(target);
  const std::size_t n = size * count;
  body.received += n;
  if (body.file) return std::fwrite(data, 1, n, body.file);
  body.bytes.insert(body.bytes.end(), data, data + n);
  return n;
}

}  // namespace

std::size_t PlainDownload(const std::vector<std::string>& urls, std::size_t inFlight,
                          const std::vector<std::filesystem::path>& files) {
  CURLM* multi = curl_multi_init();
  // Sized once and never grown, since libcurl holds pointers to the elements while transfers run.
  std::vector<Body> bodies(urls.size());
  std::size_t next = 0, done = 0, received = 0;
  auto start = [&] {
    Body& body = bodies[next];
    if (!files.empty()) body.file = std::fopen(files[next].c_str(), "wb");
    else body.bytes.reserve(1024 * 1024);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, urls[next].c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Take);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &body);
    curl_multi_add_handle(multi, easy);
    ++next;
  };
  // With 64 URLs and inFlight 8, this starts 0 to 7, and the first completion starts 8. inFlight
  // must be at least 1 for a non-empty list, or nothing starts and the loop below never ends.
  for (std::size_t i = 0; i < inFlight && next < urls.size(); ++i) start();
  while (done < urls.size()) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      if (message->data.result != CURLE_OK) throw std::runtime_error(curl_easy_strerror(message->data.result));
      char* owner = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      Body& body = *reinterpret_cast<Body*>(owner);
      if (body.file) std::fclose(body.file);
      received += body.received;
      // Releases the finished body's memory at once, so the bodies held are roughly those in
      // flight, not the whole set.
      body.bytes = {};
      curl_multi_remove_handle(multi, message->easy_handle);
      curl_easy_cleanup(message->easy_handle);
      ++done;
      if (next < urls.size()) start();
    }
    // Sleeps until a socket is ready or a second has passed; skipped after the last transfer, when
    // there is nothing left to wait for.
    if (done < urls.size()) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl_multi_cleanup(multi);
  return received;
}

}  // namespace Korvel::Bench
