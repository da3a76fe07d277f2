// A world table: a 1-based array sized to the game's content, with the capacity of
// the original engine enforced when the game data is read.
#pragma once

#include <cassert>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaly {

template <class Record>
class Table {
public:
    Table(const char* tableName, int capacity) : name_(tableName), capacity_(capacity) {}

    const char* name() const { return name_; }
    int capacity() const { return capacity_; }
    int size() const { return static_cast<int>(items_.size()); }
    bool full() const { return size() >= capacity_; }
    bool valid(int index) const { return index >= 1 && index <= size(); }

    Record& operator[](int index) {
        assert(valid(index));
        return items_[static_cast<size_t>(index - 1)];
    }
    const Record& operator[](int index) const {
        assert(valid(index));
        return items_[static_cast<size_t>(index - 1)];
    }

    // Appends a record and returns its index; the caller checks full() first.
    int add(Record record = Record{}) {
        items_.push_back(std::move(record));
        return size();
    }
    // Grows the table to hold at least `count` records, each new one a copy of blank().
    void ensureSize(int count) {
        if (count > size()) items_.resize(static_cast<size_t>(count), blank_);
    }
    // The record a slot holds before anything is put in it (the game data may set its start
    // state, such as the text outputs' colour).
    const Record& blank() const { return blank_; }
    void setBlank(Record record) { blank_ = std::move(record); }
    void clear() { items_.clear(); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // First index whose record's `name` equals the lower-case name, in index order.
    int find(std::string_view lowerName, int notFound = -1) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (!items_[i].name.empty() && items_[i].name == lowerName) return static_cast<int>(i) + 1;
        return notFound;
    }

private:
    const char* name_;
    int capacity_;
    Record blank_{};
    std::vector<Record> items_;
};

// First-match name index for bulk lookups (the game data reader resolves hundreds of
// thousands of references); agrees with Table::find as long as it is kept current.
class NameIndex {
public:
    void add(const std::string& name, int index) {
        if (!name.empty()) map_.emplace(name, index);  // emplace keeps the first match
    }
    int find(const std::string& name, int notFound = -1) const {
        auto it = map_.find(name);
        return it == map_.end() ? notFound : it->second;
    }

private:
    std::unordered_map<std::string, int> map_;
};

}  // namespace tessaly
