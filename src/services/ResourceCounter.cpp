/*
 * Reads and changes one profile amount through value. set() and add() each store a new Value,
 * publish the amount to "@resources." + name, and tell UserManager the data changed.
 */
#include "services/ResourceCounter.h"

#include "core/DataSource.h"
#include "services/UserManager.h"
#include "core/Value.h"

#include <limits>

namespace vorn {

long long ResourceCounter::amount() const {
    if (value == nullptr) return 0;
    // An entry holding no integer reads 0.
    return value->tryAs<long long>().value_or(0);
}

void ResourceCounter::set(long long v) {
    if (value == nullptr) return;
    *value = Value(v);
    publish(name, *this);
    UserManager::instance()->userDataChanged();
}

long long ResourceCounter::add(long long delta) {
    if (value == nullptr) return 0;
    long long n = 0;
    // At the maximum, adding 1 stays at the maximum.
    if (__builtin_add_overflow(amount(), delta, &n)) {
        n = delta > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    }
    *value = Value(n);
    publish(name, *this);
    UserManager::instance()->userDataChanged();
    return n;
}

void ResourceCounter::publish(const std::string& name, const ResourceCounter& counter) {
    DataSource::get("@resources." + name)->set(Value(counter.amount()));
}

} // namespace vorn
