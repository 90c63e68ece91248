// ResourceTable: objects a page holds by id (images handed out by commands)
// until it closes them. Each belongs to the web view that received it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "context/window_icon.hpp"

namespace velmar {

// An image resource: RGBA pixels, rows top to bottom.
using ImageResource = WindowIcon;

class ResourceTable {
 public:
  // The new resource's id; ids are never reused.
  std::uint32_t add(const std::string& owner, std::shared_ptr<const ImageResource> image);
  // Null when `owner` holds no resource with this id.
  std::shared_ptr<const ImageResource> image(const std::string& owner, std::uint32_t id) const;
  // False when `owner` holds no resource with this id.
  bool close(const std::string& owner, std::uint32_t id);

 private:
  struct Entry {
    std::string owner;
    std::shared_ptr<const ImageResource> image;
  };
  mutable std::mutex mutex_;  // guards entries_: commands on pool threads share the table
  std::map<std::uint32_t, Entry> entries_;
  std::uint32_t next_id_ = 1;
};

}  // namespace velmar
