#pragma once

#include "core/Errors.h"

#include <memory>
#include <vector>

// An item of an owning list: it knows the list it belongs to and its place in it.
template <class TList> class TListItem {
public:
  explicit TListItem(TList* AList = nullptr, int AIndex = -1) : FList(AList), FIndex(AIndex) {}
  virtual ~TListItem() = default;
  TListItem(const TListItem&) = delete;
  TListItem& operator=(const TListItem&) = delete;

  // The owning list; null for an item made on its own.
  TList* List() const { return FList; }
  int Index() const { return FIndex; }

private:
  TList* FList;
  int FIndex;
};

// An ordered list that owns its items; items keep the order they were added in.
// TList is the derived list class, so that items can reach their list with its own type.
template <class TList, class TItem> class TOwnedList {
public:
  TOwnedList() = default;
  virtual ~TOwnedList() = default;
  TOwnedList(const TOwnedList&) = delete;
  TOwnedList& operator=(const TOwnedList&) = delete;

  // Appends an item with default values.
  TItem* Add() {
    FItems.push_back(std::make_unique<TItem>(static_cast<TList*>(this), Count()));
    return FItems.back().get();
  }
  // Never null; an index outside 0..Count()-1 raises EZorbenuError.
  TItem* Items(int AIndex) const {
    if (!ValidIndex(AIndex))
      throw EZorbenuError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems[static_cast<std::size_t>(AIndex)].get();
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool ValidIndex(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
  // One step forward from AIndex, where -1 stands before the first item; false, and AIndex
  // unchanged, from the last item or from further outside the list.
  bool StepNextIndex(int& AIndex) const {
    if (Count() == 0 || AIndex < -1 || AIndex >= Count() - 1)
      return false;
    ++AIndex;
    return true;
  }
  // One step back; false, and AIndex unchanged, from the first item or before it.
  bool StepPrevIndex(int& AIndex) const {
    if (AIndex <= 0)
      return false;
    --AIndex;
    return true;
  }
  void Clear() { FItems.clear(); }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<std::unique_ptr<TItem>> FItems;
};

// An owning list with an active item, chosen by its index; -1 means none.
template <class TList, class TItem> class TActiveList : public TOwnedList<TList, TItem> {
public:
  int ActiveIndex() const { return FActiveIndex; }
  void SetActiveIndex(int AIndex) { FActiveIndex = AIndex; }
  // Removes all items; no active item.
  void Init() {
    this->Clear();
    FActiveIndex = -1;
  }

protected:
  int FActiveIndex = -1;
};
