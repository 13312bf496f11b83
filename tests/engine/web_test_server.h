// A small HTTP server for the web request tests, on a loopback port chosen at run time, in
// the test process:
//
//   GET  /text            "hello web" (text/plain)
//   GET  /status/N        status N with the body "status N"
//   GET  /bytes/N         N bytes of a fixed pattern, with a Content-Length
//   GET  /chunked/N       the same N bytes, chunked (no length announced)
//   GET  /stall           answers "released" once Release() is called (or the server stops)
//   GET  /header          the request's "X-Test" header as the body
//   POST /echo            the raw body back, with the request's content type; the decoded
//                         form fields are kept for LastFields()
//
// It counts the connections it has seen (distinct client ports).
#pragma once

#include "serve/http_server.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Engine::Testing {

// Byte i of every /bytes and /chunked body.
inline char PatternByte(std::size_t i) { return static_cast<char>('a' + (i * 7 + i / 251) % 26); }

inline std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(i);
  return bytes;
}

class WebTestServer {
 public:
  WebTestServer() {
    server_.set_keep_alive_max_count(1000);
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard lock(mutex_);
      clientPorts_.insert(request.remote_port);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.Get("/text", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello web", "text/plain");
    });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_content("status " + std::string(request.matches[1]), "text/plain");
    });
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const std::size_t size = std::stoull(request.matches[1]);
      response.set_content_provider(
          size, "application/octet-stream",
          [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const std::size_t n = std::min<std::size_t>(length, 64 * 1024);
            std::string block(n, '\0');
            for (std::size_t i = 0; i < n; ++i) block[i] = PatternByte(offset + i);
            return sink.write(block.data(), block.size());
          });
    });
    server_.Get(R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const std::size_t size = std::stoull(request.matches[1]);
      response.set_chunked_content_provider(
          "application/octet-stream", [size](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
              sink.done();
              return true;
            }
            const std::size_t n = std::min<std::size_t>(size - offset, 16 * 1024);
            std::string block(n, '\0');
            for (std::size_t i = 0; i < n; ++i) block[i] = PatternByte(offset + i);
            return sink.write(block.data(), block.size());
          });
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_ || stopping_; });
      response.set_content("released", "text/plain");
    });
    server_.Get("/header", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("X-Test"), "text/plain");
    });
    server_.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        lastFields_.clear();
        for (const auto& [name, value] : request.params) lastFields_[name] = value;
      }
      response.set_content(request.body, request.get_header_value("Content-Type"));
    });
    server_.Start("127.0.0.1", 0);
  }

  ~WebTestServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.Shutdown();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.Port()) + path;
  }

  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  std::map<std::string, std::string> LastFields() const {
    std::lock_guard lock(mutex_);
    return lastFields_;
  }

  std::size_t ConnectionCount() const {
    std::lock_guard lock(mutex_);
    return clientPorts_.size();
  }

 private:
  Korvel::Serve::HttpServer server_{48};
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool stopping_ = false;
  std::map<std::string, std::string> lastFields_;
  std::set<int> clientPorts_;
};

}  // namespace Engine::Testing
