#pragma once
// Lets work that runs later than it was made (posted work, a callback handed to another module,
// the rest of a loop's round) see that the object it belongs to is gone, and then do nothing.
// The owner holds a Lifetime as a member; the work holds a Lifetime::Token taken from it.
//
//   loop.post([this, owner = lifetime_.token()] { if (!owner.gone()) finish(); });
//
// Tokens are checked on the owner's thread. A token may be copied to, kept by and destroyed on
// any thread.
#include <memory>

namespace platform {

class Lifetime {
 public:
  class Token {
   public:
    // A token of no lifetime: gone from the start.
    Token() = default;
    bool gone() const { return owner_.expired(); }

   private:
    friend class Lifetime;
    explicit Token(const std::shared_ptr<const char>& owner) : owner_(owner) {}
    std::weak_ptr<const char> owner_;
  };

  Lifetime() = default;
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Token token() const { return Token(alive_); }
  // Ends the lifetime before the owner is destroyed: its destructor's first step, when what it
  // does afterwards (closing, freeing) must already find every token gone.
  void end() { alive_.reset(); }

 private:
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

}  // namespace platform
