// The one way JSON from outside the program is read: content catalogs, manifests, table
// documents, saved preferences. It refuses arrays and objects nested deeper than
// kJsonDepthLimit, so no code that later walks a document recursively (printing it in an
// error message, copying it, checking it) can run out of stack on hostile or broken input.
// Header-only; any thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

// Deep enough for every real document (a catalog's object tree nests two levels per
// generation of children), shallow enough for recursive code on any thread's stack.
inline constexpr std::size_t kJsonDepthLimit = 256;

// Text nested deeper than kJsonDepthLimit. Callers put the file's name in front.
struct JsonDepthError : std::runtime_error {
  JsonDepthError()
      : std::runtime_error("JSON nests arrays and objects deeper than " +
                           std::to_string(kJsonDepthLimit) + " levels") {}
};

namespace detail {

// Passes every event on to `Handler`, counting the depth of arrays and objects.
template <typename Json, typename Handler>
class DepthLimitedSax {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit DepthLimitedSax(Handler& handler) : handler_(handler) {}

  bool TooDeep() const { return tooDeep_; }

  bool null() { return handler_.null(); }
  bool boolean(bool value) { return handler_.boolean(value); }
  bool number_integer(number_integer_t value) { return handler_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) { return handler_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) {
    return handler_.number_float(value, text);
  }
  bool string(string_t& value) { return handler_.string(value); }
  bool binary(binary_t& value) { return handler_.binary(value); }
  bool start_object(std::size_t size) { return Enter() && handler_.start_object(size); }
  bool key(string_t& name) { return handler_.key(name); }
  bool end_object() {
    --depth_;
    return handler_.end_object();
  }
  bool start_array(std::size_t size) { return Enter() && handler_.start_array(size); }
  bool end_array() {
    --depth_;
    return handler_.end_array();
  }
  // A template, as the library's own handlers are: they throw `error` as the type it has.
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return handler_.parse_error(position, token, error);
  }

 private:
  bool Enter() {
    if (++depth_ <= kJsonDepthLimit) return true;
    tooDeep_ = true;
    return false;
  }

  Handler& handler_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace detail

// Runs the SAX `handler` over `text` as Json::sax_parse would. Throws JsonDepthError once
// the text nests too deep; the handler's own errors pass through. Returns whether the
// handler accepted the whole text.
template <typename Json, typename Handler>
bool ReadJson(std::string_view text, Handler& handler) {
  detail::DepthLimitedSax<Json, Handler> limited(handler);
  const bool accepted = Json::sax_parse(text, &limited);
  if (limited.TooDeep()) throw JsonDepthError();
  return accepted;
}

// The document in `text`. Throws Json::parse_error when it is not JSON and JsonDepthError
// when it nests too deep.
template <typename Json = nlohmann::ordered_json>
Json ParseJson(std::string_view text) {
  Json document;
  nlohmann::detail::json_sax_dom_parser<Json> builder(document, true);
  ReadJson<Json>(text, builder);
  return document;
}

}  // namespace Engine
