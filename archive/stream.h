// Named byte streams held in memory. Every byte the installer unpacks passes
// through a MemoryStream; its name is the relative path of the file it becomes.
#pragma once

#include <cstdint>

class Stream {
 public:
  virtual void Close() = 0;
  virtual ~Stream() {}
  virtual bool Open(const char* name, uint32_t capacity) = 0;
  virtual bool SaveToFile(const char* prefix) = 0;
  virtual bool GetData(unsigned char** data, uint32_t* length) = 0;
  virtual int32_t GetLength() = 0;
  virtual bool SetData(const void* block, uint32_t length, bool copy) = 0;
  virtual int32_t Seek(uint32_t offset, int origin) = 0;
  virtual int32_t Read(void* buffer, uint32_t count) = 0;
  virtual int32_t Write(const void* buffer, uint32_t count) = 0;
};

class MemoryStream : public Stream {
 public:
  MemoryStream();
  void Close() override;
  ~MemoryStream() override;
  bool Open(const char* name, uint32_t capacity) override;
  bool SaveToFile(const char* prefix) override;
  bool GetData(unsigned char** data, uint32_t* length) override;
  int32_t GetLength() override;
  bool SetData(const void* block, uint32_t length, bool copy) override;
  int32_t Seek(uint32_t offset, int origin) override;
  int32_t Read(void* buffer, uint32_t count) override;
  int32_t Write(const void* buffer, uint32_t count) override;

  // For a producer that writes in place: room for `count` bytes past the
  // content (grown as Write grows), or null when the stream cannot hold them
  // (closed, borrowed, out of memory). Append(used, touched) then takes the
  // first `used` bytes of it as content; `touched` says how far the producer
  // wrote, so that the bytes past the content are zero again.
  unsigned char* Room(uint32_t count);
  void Append(uint32_t used, uint32_t touched);

  // Whether the last SaveToFile found the old file gone and wrote every byte
  // (callers that must not lose data look here; the result only says the
  // file could be opened).
  bool SavedCompletely() const { return savedCompletely; }

  char name[1024];
  bool isOpen;
  uint32_t position;
  unsigned char* data;
  uint32_t length;
  uint32_t capacity;
  bool ownsData;

 private:
  bool Grow(uint32_t minimum);
  void Release();
  bool savedCompletely = false;
};

// Creates every folder on the way to `path`; the part after the last
// backslash is a file name and is not created.
void MakeDirs(const char* path);
