#pragma once
// The engine's two containers of untyped blocks. Both log every misuse and
// answer null, -1 or false instead of failing hard.
#include "EngTypes.h"

// A growable array of entries reached by index, sortable with a caller's
// compare function.
struct _EngIndexedListEntry
{
    void* data;
    int size;
    char owned; // 1: the list made the block and frees it
};

// The compare function of EngIndexedList::Sort gets two pointers to entry
// pointers; EngIndexedList_GetDataFromSortPointer reaches the data behind one.
typedef int (*EngIndexedListCompareFunc)(const void* a, const void* b);
void* EngIndexedList_GetDataFromSortPointer(const void* sort_pointer, char report);

class EngIndexedList
{
  public:
    explicit EngIndexedList(int growth_block = 0);
    ~EngIndexedList();
    EngIndexedList(const EngIndexedList&) = delete;
    EngIndexedList& operator=(const EngIndexedList&) = delete;

    int Add(const void* data, int size);
    int AddEmpty(int size);
    int GetNumEntries() const { return m_num_entries; }
    void* GetEntryData(int index, int* out_size);
    void Sort(EngIndexedListCompareFunc compare);
    bool RemoveEntry(int index);
    bool RemoveAllEntries();

    int GetCapacity() const { return m_capacity; }

  private:
    int DoAdd(const void* data, int size, const char* caller);

    _EngIndexedListEntry** m_entries;
    int m_num_entries;
    int m_capacity;
    int m_growth_block;
};

// A doubly linked list with a current-position cursor and an optional
// constant element size.
struct _EngLinkedListElement
{
    _EngLinkedListElement* previous;
    _EngLinkedListElement* next;
    void* data;
    int size;
    char copied; // 1: the list copied the caller's data; 0: it adopted the block
};

class EngLinkedList
{
  public:
    EngLinkedList();
    ~EngLinkedList();
    EngLinkedList(const EngLinkedList&) = delete;
    EngLinkedList& operator=(const EngLinkedList&) = delete;

    void SetElementConstantSize(int size);
    int Add(const void* data, int size, char make_current);
    // Takes over a block from EngMalloc; the list frees it.
    int AddPointer(void* block, int size, char make_current);
    int GetNumElements();
    void* GetElementData(int index, int size);
    bool CopyElementData(int index, int size, void* out);
    bool OverwriteData(int index, const void* data, int size);
    bool DoesEntryDataExist(const void* data, int size, int* out_index);
    bool SetCurrentPos(int position);
    bool ReleaseAll();
    void Clear();
    bool IsListOk();

    int GetCurrentPos() const { return m_current_pos; }
    void* GetCurrentData() const { return m_current ? m_current->data : nullptr; }

  private:
    int DoAdd(const void* data, void* block, int size, char make_current);
    bool IsSizeOk(const char* caller, int size);
    _EngLinkedListElement* GetElementAt(const char* caller, int index);

    int m_num_elements;
    _EngLinkedListElement* m_first;
    _EngLinkedListElement* m_last;
    _EngLinkedListElement* m_current;
    int m_current_pos;
    int m_constant_size;
};
