// An insertion-ordered map: iteration walks entries in the order they were first added,
// whatever removals happened in between. Lookups are hashed. Not thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace Korvel {

// Hash for pairs and tuples of hashable values, so composite keys need no boilerplate.
struct TupleHash {
  template <typename T>
  std::size_t operator()(const T& value) const {
    return std::hash<T>{}(value);
  }
  template <typename... Ts>
  std::size_t operator()(const std::tuple<Ts...>& value) const {
    std::size_t seed = 0;
    std::apply([&](const auto&... parts) { (Mix(seed, (*this)(parts)), ...); }, value);
    return seed;
  }
  template <typename A, typename B>
  std::size_t operator()(const std::pair<A, B>& value) const {
    std::size_t seed = 0;
    Mix(seed, (*this)(value.first));
    Mix(seed, (*this)(value.second));
    return seed;
  }

 private:
  static void Mix(std::size_t& seed, std::size_t hash) {
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
};

template <typename K, typename V, typename Hash = TupleHash>
class OrderedMap {
 public:
  using value_type = std::pair<const K, V>;
  using iterator = typename std::list<value_type>::iterator;
  using const_iterator = typename std::list<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(const OrderedMap& other) { *this = other; }
  OrderedMap& operator=(const OrderedMap& other) {
    if (this != &other) {
      Clear();
      for (const auto& [key, value] : other) Insert(key, value);
    }
    return *this;
  }
  OrderedMap(OrderedMap&&) noexcept = default;
  OrderedMap& operator=(OrderedMap&&) noexcept = default;

  std::size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  bool ContainsKey(const K& key) const { return index_.contains(key); }

  // Adds the entry; returns false and leaves the map as it was when the key exists.
  bool Insert(const K& key, V value) {
    if (index_.contains(key)) return false;
    entries_.emplace_back(key, std::move(value));
    index_.emplace(key, std::prev(entries_.end()));
    return true;
  }

  // Sets the value of an existing key in place, or appends a new entry.
  V& operator[](const K& key) {
    auto found = index_.find(key);
    if (found != index_.end()) return found->second->second;
    entries_.emplace_back(key, V{});
    index_.emplace(key, std::prev(entries_.end()));
    return entries_.back().second;
  }

  V* Find(const K& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second->second;
  }
  const V* Find(const K& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &found->second->second;
  }
  const V& At(const K& key) const {
    const V* value = Find(key);
    if (!value) throw std::out_of_range("key not found");
    return *value;
  }

  bool Remove(const K& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    entries_.erase(found->second);
    index_.erase(found);
    return true;
  }

  void Clear() {
    entries_.clear();
    index_.clear();
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  std::list<value_type> entries_;
  std::unordered_map<K, iterator, Hash> index_;
};

}  // namespace Korvel
