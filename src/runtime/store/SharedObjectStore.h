#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace halvane::runtime {

class LocalDatabase;

// A date and time: milliseconds since 1970-01-01 00:00 UTC.
struct StoreDate {
    double time = 0;
    friend bool operator==(const StoreDate&, const StoreDate&) = default;
};

using StoreValue = std::variant<std::string, double, bool, StoreDate>;

// A named store of typed values ("AppData", "UserData") in the app's local database. Values are
// read when the store is opened and kept in memory; changes reach the file with flush(), which
// writes them in one transaction (all or nothing).
class SharedObjectStore {
public:
    SharedObjectStore(std::shared_ptr<LocalDatabase> database, std::string name);

    const std::string& name() const { return name_; }

    bool contains(std::string_view key) const;
    std::optional<StoreValue> get(std::string_view key) const;
    // The value when present and of that type.
    std::optional<std::string> getText(std::string_view key) const;
    std::optional<double> getNumber(std::string_view key) const;
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<StoreDate> getDate(std::string_view key) const;
    std::vector<std::string> keys() const;

    void set(std::string_view key, StoreValue value);
    void setText(std::string_view key, std::string text) { set(key, StoreValue(std::move(text))); }
    void setNumber(std::string_view key, double number) { set(key, StoreValue(number)); }
    void setBool(std::string_view key, bool flag) { set(key, StoreValue(flag)); }
    void setDate(std::string_view key, StoreDate date) { set(key, StoreValue(date)); }
    void remove(std::string_view key);

    // Writes the changes since the last flush. On failure (logged) nothing is written and the
    // changes stay pending for the next flush.
    bool flush();
    bool hasPendingChanges() const { return !dirty_.empty(); }
    // Reads the values again from the file; unflushed changes are dropped.
    void reload();

private:
    std::shared_ptr<LocalDatabase> database_;
    std::string name_;
    std::map<std::string, StoreValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
};

}  // namespace halvane::runtime
