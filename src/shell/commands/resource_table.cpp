// Resources held by pages.
#include "shell/commands/resource_table.hpp"

namespace velmar {

// Hands out ids for shared images, then finds or drops them again, with each method holding the
// one mutex for its whole body. An id works only together with the owner string it was added
// under.
std::uint32_t ResourceTable::add(const std::string& owner,
                                 std::shared_ptr<const ImageResource> image) {
  std::lock_guard lock(mutex_);
  const std::uint32_t id = next_id_++;
  entries_.emplace(id, Entry{owner, std::move(image)});
  return id;
}

std::shared_ptr<const ImageResource> ResourceTable::image(const std::string& owner,
                                                          std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(id);
  return found != entries_.end() && found->second.owner == owner ? found->second.image : nullptr;
}

bool ResourceTable::close(const std::string& owner, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(id);
  if (found == entries_.end() || found->second.owner != owner) return false;
  // Drops only the table's reference: a caller still holding the pointer from image() keeps the
  // image alive.
  entries_.erase(found);
  return true;
}

}  // namespace velmar
