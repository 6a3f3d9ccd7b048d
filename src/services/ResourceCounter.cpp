#include "services/ResourceCounter.h"

#include "core/DataSource.h"
#include "services/UserManager.h"
#include "core/Value.h"

#include <algorithm>
#include <limits>

namespace vorn {

long long ResourceCounter::amount() const {
    if (value == nullptr) return 0;
    return std::max(value->tryAs<long long>().value_or(0), 0LL);
}

void ResourceCounter::set(long long v) {
    if (value == nullptr) return;
    *value = Value(std::max(v, 0LL));
    publish(name, *this);
    UserManager::instance()->userDataChanged();
}

long long ResourceCounter::add(long long delta) {
    if (value == nullptr) return 0;
    long long n = 0;
    // The amount is never negative, so only a gain can overflow.
    if (__builtin_add_overflow(amount(), delta, &n)) n = std::numeric_limits<long long>::max();
    n = std::max(n, 0LL);
    *value = Value(n);
    publish(name, *this);
    UserManager::instance()->userDataChanged();
    return n;
}

void ResourceCounter::publish(const std::string& name, const ResourceCounter& counter) {
    DataSource::get("@resources." + name)->set(Value(counter.amount()));
}

} // namespace vorn
