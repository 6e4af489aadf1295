#pragma once
// Sets a flag for the length of a scope and restores its earlier value on
// every way out, exceptions included.
class FlagGuard {
 public:
  FlagGuard(bool& flag, bool value = true) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagGuard() { flag_ = old_; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
  bool old_;
};
