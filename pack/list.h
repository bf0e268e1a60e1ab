// A small owning doubly linked list. It frees nothing when destroyed: its
// owner empties it with DisposeAll first, and a list destroyed while still
// holding links only warns on the debug channel.
#pragma once

#include <cstdint>

#include "platform/platform.h"

template <typename T>
struct ListNode {
  T* payload;
  ListNode* next;
  ListNode* previous;
};

template <typename T>
class List {
 public:
  List() : head(nullptr), tail(nullptr), count(0) {}
  virtual ~List() {
    if (count != 0) platform::DebugOutput("List was NOT empty when destroyed - MUST call DisposeAll!");
  }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  void Append(T* payload) {
    ListNode<T>* link = new ListNode<T>{payload, nullptr, nullptr};
    if (count == 0) {
      head = link;
    } else {
      tail->next = link;
      link->previous = tail;
    }
    ++count;
    tail = link;
  }

  // Releases every payload and every link, head to tail.
  void DisposeAll() {
    for (ListNode<T>* link = head; link;) {
      ListNode<T>* next = link->next;
      delete link->payload;
      delete link;
      link = next;
    }
    head = tail = nullptr;
    count = 0;
  }

  ListNode<T>* head;
  ListNode<T>* tail;
  uint32_t count;
};

template <typename T>
class ListCursor {
 public:
  explicit ListCursor(const List<T>& list) : list(&list), current(list.head) {}
  // The current payload, then steps on; null once the walk is past the tail.
  T* Next() {
    if (!current) return nullptr;
    T* payload = current->payload;
    current = current->next;
    return payload;
  }

 private:
  const List<T>* list;
  ListNode<T>* current;
};
