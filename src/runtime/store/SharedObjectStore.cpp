/*
 * Keeps one store's typed values in a map and mirrors them to rows of shared_values, each row
 * holding a type number beside its value. The constructor fills the map through reload(), and the
 * getters then answer from memory alone. set() and remove() change the map and note the key in
 * dirty_. flush() settles each noted key by looking in the map: a key still there is upserted, a
 * key gone from it is deleted.
 */
#include "runtime/store/SharedObjectStore.h"

#include "runtime/core/Log.h"
#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SqliteStatement.h"

namespace halvane::runtime {
namespace {

// The numbers are stored in the type column, so rows already on disk depend on them. reload() and
// flush() must agree on them; a new type needs a new number.
enum ValueType : long long { Text = 0, Number = 1, Boolean = 2, Date = 3 };

// Gives nullopt both for an absent key and for a value of another type. Nothing is converted: a
// key stored as the number 1 reads as nullopt through getBool().
template <class T>
std::optional<T> typed(const std::optional<StoreValue>& value) {
    if (value && std::holds_alternative<T>(*value)) return std::get<T>(*value);
    return std::nullopt;
}

}  // namespace

SharedObjectStore::SharedObjectStore(std::shared_ptr<LocalDatabase> database, std::string name)
    : database_(std::move(database)), name_(std::move(name)) {
    reload();
}

void SharedObjectStore::reload() {
    // Cleared before the query, so a failed read leaves only the rows that were read before the
    // error, possibly none.
    values_.clear();
    dirty_.clear();
    try {
        SqliteStatement select(database_->handle(), "SELECT key, type, value FROM shared_values WHERE store = ?");
        select.bind(1, name_);
        while (select.step()) {
            std::string key = select.text(0);
            switch (select.integer(1)) {
                case Text: values_.emplace(std::move(key), select.text(2)); break;
                case Number: values_.emplace(std::move(key), select.real(2)); break;
                case Boolean: values_.emplace(std::move(key), select.integer(2) != 0); break;
                case Date: values_.emplace(std::move(key), StoreDate{select.real(2)}); break;
                // The skipped row stays in the table, because flush() touches only keys in dirty_.
                default: break;  // written by a newer version: not ours to read
            }
        }
    } catch (const std::exception& error) {
        log::warning("Store " + name_ + " could not be read: " + error.what());
    }
}

bool SharedObjectStore::contains(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<StoreValue> SharedObjectStore::get(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

// Looks in the map directly, so the text is copied once; going through get() and typed() would
// copy it twice.
std::optional<std::string> SharedObjectStore::getText(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end() || !std::holds_alternative<std::string>(found->second)) return std::nullopt;
    return std::get<std::string>(found->second);
}

std::optional<double> SharedObjectStore::getNumber(std::string_view key) const { return typed<double>(get(key)); }

std::optional<bool> SharedObjectStore::getBool(std::string_view key) const { return typed<bool>(get(key)); }

std::optional<StoreDate> SharedObjectStore::getDate(std::string_view key) const { return typed<StoreDate>(get(key)); }

std::vector<std::string> SharedObjectStore::keys() const {
    std::vector<std::string> result;
    for (const auto& entry : values_) result.push_back(entry.first);
    return result;
}

void SharedObjectStore::set(std::string_view key, StoreValue value) {
    values_.insert_or_assign(std::string(key), std::move(value));
    // Marked without comparing, so setting an equal value still causes a write at the next flush.
    dirty_.emplace(key);
}

void SharedObjectStore::remove(std::string_view key) {
    if (auto found = values_.find(key); found != values_.end()) values_.erase(found);
    // Marked even when the key is not in memory: the table may still hold a row that reload()
    // skipped, and the DELETE removes it.
    dirty_.emplace(key);
}

bool SharedObjectStore::flush() {
    if (dirty_.empty()) return true;
    bool written = database_->transaction([this] {
        sqlite3* db = database_->handle();
        SqliteStatement upsert(db,
                               "INSERT INTO shared_values (store, key, type, value) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT (store, key) DO UPDATE SET type = excluded.type, value = excluded.value");
        SqliteStatement erase(db, "DELETE FROM shared_values WHERE store = ? AND key = ?");
        // Both statements are prepared once and reused for every key; run() resets them, and the
        // next round binds all their parameters anew.
        for (const auto& key : dirty_) {
            auto found = values_.find(key);
            if (found == values_.end()) {
                erase.bind(1, name_).bind(2, key).run();
                continue;
            }
            upsert.bind(1, name_).bind(2, key);
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::string>) {
                        upsert.bind(3, static_cast<long long>(Text)).bind(4, std::string_view(value));
                    } else if constexpr (std::is_same_v<T, double>) {
                        upsert.bind(3, static_cast<long long>(Number)).bind(4, value);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        // The cast picks the integer overload of bind(); a plain bool would be
                        // ambiguous between long long and double.
                        upsert.bind(3, static_cast<long long>(Boolean)).bind(4, static_cast<long long>(value));
                    } else {
                        // StoreDate is the one alternative left here. Another type added to
                        // StoreValue would also land in this branch, so it needs its own branch
                        // above.
                        upsert.bind(3, static_cast<long long>(Date)).bind(4, value.time);
                    }
                },
                found->second);
            upsert.run();
        }
    });
    if (written) dirty_.clear();
    return written;
}

}  // namespace halvane::runtime
