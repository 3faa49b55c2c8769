#include "engine/pool/PooledObject.h"

#include "engine/pool/ObjectPool.h"

namespace engine {

PooledObject::~PooledObject() {
  // Parked copies need no word: the pool's Refs to them read empty from now on.
  if (_pool != nullptr && _spawned) _pool->CopyGone(_bucket);
}

const std::string& PooledObject::templateName() const {
  static const std::string kNone;
  return _pool != nullptr ? _pool->_buckets[_bucket]->name : kNone;
}

}  // namespace engine
