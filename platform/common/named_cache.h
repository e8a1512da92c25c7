// Objects loaded by file name and shared by count: loading a name again returns the handle
// of the object already there with one more reference, so a game that makes a body every
// few seconds never reads or decodes its files twice. The last reference given back removes
// the object. Objects loaded from memory have no name and are never shared.
//
// A name that failed to load is remembered, so that a body made every few seconds does not
// read, decode and log a missing or broken file again each time: a loader asks failed(name)
// first and gives up at once. Nothing needs to report the failure: a name looked up in vain
// by take() and then not stored by add() is one whose load failed. A pack attached since may
// hold the file, so the failure counts only while the data folders stay as they were.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/engine_io.h"
#include "common/handle_pool.h"

namespace platform {

// A file name as the engine files it: '\' separates folders like '/'.
inline std::string normaliseName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

template <typename T>
class NamedCache {
public:
    // The handle of the object loaded under `name`, with one more reference; 0 when there
    // is none.
    std::uint32_t take(const std::string& name) {
        if (name.empty()) return 0;
        const auto found = byName_.find(name);
        if (found == byName_.end()) {
            tried_[name] = dataFoldersVersion();
            return 0;
        }
        ++pool_.get(found->second)->references;
        return found->second;
    }

    // Stores a new object with one reference, filed under `name` unless that is empty.
    // 0 when the pool is full.
    std::uint32_t add(T object, const std::string& name) {
        const std::uint32_t handle = pool_.add(Entry{std::move(object), name, 1});
        if (handle && !name.empty()) {
            byName_[name] = handle;
            tried_.erase(name);
        }
        return handle;
    }

    // Whether `name` was looked up before, not found and then not loaded.
    bool failed(const std::string& name) const {
        const auto found = tried_.find(name);
        return found != tried_.end() && found->second == dataFoldersVersion();
    }

    // Whether loading `name` is settled without reading it: it failed before (`handle` 0,
    // logged then) or it is loaded (`handle` its handle, with one more reference).
    bool settled(const std::string& name, std::uint32_t& handle) {
        handle = 0;
        if (failed(name)) return true;
        handle = take(name);
        return handle != 0;
    }

    // The object of a live handle, or null.
    T* get(std::uint32_t handle) {
        Entry* e = pool_.get(handle);
        return e ? &e->object : nullptr;
    }

    // Gives back one reference. The last one calls destroy(object) and removes it; returns
    // whether it did.
    template <typename F>
    bool release(std::uint32_t handle, F&& destroy) {
        Entry* e = pool_.get(handle);
        if (!e || --e->references > 0) return false;
        destroy(e->object);
        if (!e->name.empty()) byName_.erase(e->name);
        pool_.remove(handle);
        return true;
    }

    // Calls f(handle, object) for every object.
    template <typename F>
    void forEach(F&& f) {
        pool_.forEach([&f](std::uint32_t handle, Entry& e) { f(handle, e.object); });
    }

    // Forgets every object and every failed name at once (the engine shuts down).
    void clear() {
        pool_.clear();
        byName_.clear();
        tried_.clear();
    }

    std::size_t size() const { return pool_.size(); }

private:
    struct Entry {
        T object{};
        std::string name;
        int references = 0;
    };
    HandlePool<Entry> pool_;
    std::unordered_map<std::string, std::uint32_t> byName_;
    // Names looked up in vain, with the data folders' version then; those still here at the
    // next look-up failed to load.
    std::unordered_map<std::string, std::uint64_t> tried_;
};

}  // namespace platform
