// The replace-by-rename protocol against what a killed save leaves behind.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

void touch(const std::string& name) { std::ofstream(name) << "stale"; }

// The id of a process that has ended.
pid_t deadProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

bool replaceWith(const std::string& target, const std::string& text) {
  std::string temporary;
  const int fd = openReplacement(target, temporary);
  if (fd < 0) return false;
  const bool ok = writeFully(fd, text.data(), int64_t(text.size())) == int64_t(text.size());
  return finishReplacement(fd, temporary, target, ok);
}

// A name a save of this program gives its files beside the target: under
// mark ".tmp-" the temporary, ".new-" the complete new content.
std::string saveFileOf(const std::string& target, const char* mark, pid_t pid, int n) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%s%ld-%d-%016llx", mark, static_cast<long>(pid), n,
                0x0123456789abcdefull + unsigned(n));
  return target + suffix;
}
std::string temporaryOf(const std::string& target, pid_t pid, int n) { return saveFileOf(target, ".tmp-", pid, n); }

// What saves of processes killed half-way left in the folder goes at the next
// save there, whichever file it saves; what is not provably such a leftover
// stays.
TEST(FileReplacement, StaleTemporariesOfTheFolderGoAtTheNextSave) {
  testing::TempFolder dir;
  const std::string target = dir.file("doc.kci");
  const pid_t dead = deadProcess();
  // Stale: of a process that has ended, beside this file and another; with
  // this process's id but not opened by it (an earlier process had it); and
  // with a live process's id but written and locked by nobody (the id was
  // given to another process since).
  std::vector<std::string> stale = {temporaryOf(target, dead, 0), temporaryOf(dir.file("other.kci"), dead, 3),
                                    temporaryOf(target, 1, 0)};
  for (int n = 0; n < 300; ++n) stale.push_back(temporaryOf(dir.file("settings"), ::getpid(), n));
  for (const std::string& name : stale) touch(name);
  // Left alone: a live process's temporary just made (empty: its writer
  // locks it next), files that only look alike, a folder and a link under a
  // temporary's name.
  const std::vector<std::string> kept = {temporaryOf(target, 1, 5), target + ".tmp-notanumber",
                                         target + ".tmp-" + std::to_string(dead) + "-0",
                                         temporaryOf(target, dead, 1) + "0", dir.file(".tmp-1-2-0123456789abcdef"),
                                         dir.file("picture.png")};
  for (const std::string& name : kept) touch(name);
  fs::resize_file(temporaryOf(target, 1, 5), 0);
  ASSERT_TRUE(fs::create_directory(temporaryOf(target, dead, 2)));
  fs::create_symlink(dir.file("picture.png"), temporaryOf(target, dead, 4));

  ASSERT_TRUE(replaceWith(dir.file("new.kci"), "saved"));
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::is_directory(temporaryOf(target, dead, 2)));
  EXPECT_TRUE(fs::is_symlink(temporaryOf(target, dead, 4)));
  EXPECT_TRUE(fs::exists(dir.file("new.kci")));

  // A sweep (an open in the folder does one) has the removal on the disk
  // before it answers.
  touch(temporaryOf(target, dead, 9));
  bool synced = false;
  const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& path) {
    if (step == DurableStep::FolderSynced && fs::equivalent(path, dir.path()))
      synced = !fs::exists(temporaryOf(target, dead, 9));
  });
  removeStaleTemporariesBeside(target);
  (void)setDurableStepHook(previous);
  EXPECT_FALSE(fs::exists(temporaryOf(target, dead, 9)));
  EXPECT_TRUE(synced);
}

// A save of another process: its temporary stays while the process lives,
// even when its id means nothing here (the lock it holds on the temporary
// tells), and goes with the next save or sweep once the process was killed.
TEST(FileReplacement, AKilledSaveLeavesNothingOnceItsWriterIsGone) {
  testing::TempFolder dir;
  struct Case {
    const char* what;
    bool foreignId;  // the writer's id is not one this process can see
  };
  for (const Case c : {Case{"a save of another instance", false}, Case{"a save in another container", true}}) {
    int report[2], hold[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const std::string target = dir.file(c.foreignId ? "b.kci" : "a.kci");
    const std::string foreign = temporaryOf(target, deadProcess(), 0);
    const pid_t writer = ::fork();
    if (writer == 0) {
      std::string temporary = foreign;
      int fd = -1;
      if (c.foreignId) {
        fd = ::open(foreign.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) ::_exit(1);
      } else {
        fd = openReplacement(target, temporary);
      }
      if (fd < 0 || writeFully(fd, "half", 4) != 4) ::_exit(1);
      const char done = 1;
      if (::write(report[1], &done, 1) != 1) ::_exit(1);
      char never;
      (void)!::read(hold[0], &never, 1);  // until killed
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    char done = 0;
    ASSERT_EQ(::read(report[0], &done, 1), 1) << c.what;
    const auto temporaries = [&] {
      size_t n = 0;
      for (const auto& e : fs::directory_iterator(dir.path()))
        n += e.path().filename().string().rfind(fs::path(target).filename().string() + ".tmp-", 0) == 0 ? 1 : 0;
      return n;
    };
    ASSERT_EQ(temporaries(), 1u) << c.what;
    ASSERT_TRUE(replaceWith(dir.file("mine.kci"), "mine")) << c.what;
    EXPECT_EQ(temporaries(), 1u) << c.what << ": a save under way was removed";
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    removeStaleTemporariesBeside(dir.file("anything"));
    EXPECT_EQ(temporaries(), 0u) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
    ::close(report[0]);
    ::close(hold[1]);
  }
}

// A file its user may not write stays as it is, though the folder would let
// a rename replace it.
TEST(FileReplacement, AReadOnlyFileIsNotReplaced) {
  testing::TempFolder dir;
  const std::string target = dir.file("kept.kci");
  touch(target);
  fs::permissions(target, fs::perms::owner_read);
  if (::geteuid() == 0) {
    // The superuser may write any file: the save is made by the file's
    // owner, another user, in a folder that user may write in.
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    fs::permissions(dir.path(), fs::perms::all);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      ::_exit(replaceWith(target, "saved") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "no other user to save as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "replaced";
  } else {
    EXPECT_FALSE(replaceWith(target, "saved"));
  }
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "stale");
  EXPECT_EQ(dir.entries(), 1u);
}

std::string contentOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A folder its users may write in but not read (a drop box) cannot be
// opened to sync the names in it. A save there is still made durable and
// answers as it went: the file is in place, so a failure would leave the
// window asking to save work that is saved.
TEST(FileReplacement, ASaveIntoAFolderThatCannotBeReadAnswersAsItWent) {
  testing::TempFolder dir;
  const std::string box = dir.file("box");
  ASSERT_TRUE(fs::create_directory(box));
  using P = fs::perms;
  fs::permissions(box, P::owner_write | P::owner_exec | P::group_write | P::group_exec | P::others_write |
                           P::others_exec);
  fs::permissions(dir.path(), P::group_exec | P::others_exec, fs::perm_options::add);  // the way to it
  const std::string target = box + "/drop.kci";
  for (const char* text : {"first", "second"}) {  // a first save, then one over its file
    const pid_t child = ::fork();
    if (child == 0) {
      // The superuser reads any folder: the save is made as somebody else.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      ::_exit(replaceWith(target, text) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "no other user to save as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_EQ(contentOf(target), text);
  }
  fs::permissions(box, P::owner_all, fs::perm_options::add);
  EXPECT_EQ(std::distance(fs::directory_iterator(box), {}), 1) << "only the saved file";
}

// In a folder where only a file's owner may rename over it (a shared folder
// such as /tmp, with its sticky bit), a file of another user that this one
// may write is saved in place: the rename a save makes would be refused,
// and the file is no less this user's to write. It keeps its owner, and
// nothing of the save stays beside it.
TEST(FileReplacement, AWritableFileOfAnotherUserInASharedFolderIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "the file must belong to another user";
  testing::TempFolder dir;
  const std::string shared = dir.file("shared");
  ASSERT_TRUE(fs::create_directory(shared));
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(dir.path(), fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  const std::string target = shared + "/theirs.kci";
  touch(target);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(replaceWith(target, "saved by another user") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "no other user to save as";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contentOf(target), "saved by another user");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1) << "only the saved file";
}

// A save through a symbolic link (absolute, relative, a chain of two) writes
// the file the link leads to and leaves the link a link; a file with a
// second hard link is written in place, so that both names show the new
// content; nothing temporary stays.
TEST(FileReplacement, LinksStayLinksAndHardLinkedNamesKeepOneContent) {
  testing::TempFolder dir;
  fs::create_directory(dir.file("real"));
  const std::string file = dir.file("real/doc.kci");
  touch(file);
  fs::create_symlink(file, dir.file("absolute.kci"));
  fs::create_symlink("real/doc.kci", dir.file("relative.kci"));
  fs::create_symlink("relative.kci", dir.file("chain.kci"));
  for (const char* link : {"absolute.kci", "relative.kci", "chain.kci"}) {
    const std::string text = std::string("saved through ") + link;
    ASSERT_TRUE(replaceWith(dir.file(link), text)) << link;
    EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
    EXPECT_EQ(contentOf(file), text) << link;
  }
  EXPECT_EQ(fs::canonical(writeTargetOf(dir.file("chain.kci"))), fs::canonical(file));
  // A link to a file not there yet creates the file, beside itself.
  fs::create_symlink("real/new.kci", dir.file("dangling.kci"));
  ASSERT_TRUE(replaceWith(dir.file("dangling.kci"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.kci")));
  EXPECT_EQ(contentOf(dir.file("real/new.kci")), "new");

  const std::string first = dir.file("first.kci");
  const std::string second = dir.file("second.kci");
  touch(first);
  fs::create_hard_link(first, second);
  const SFileStamp before = fileStamp(first);
  ASSERT_TRUE(replaceWith(first, "a longer content than before"));
  EXPECT_EQ(contentOf(second), "a longer content than before");
  ASSERT_TRUE(replaceWith(second, "short"));
  EXPECT_EQ(contentOf(first), "short");
  EXPECT_EQ(fs::hard_link_count(first), 2u);
  EXPECT_EQ(fileStamp(first).inode, before.inode);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 7);  // the folder, four links, two names
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), {}), 2);
}

// A save given up (a full disk, a failed item), or one that fails while it
// keeps the previous content of a file with a second name aside, takes what
// it wrote away for good: the removal is on the disk before it answers, so
// that a power cut brings back no failed save to offer at the next open.
TEST(FileReplacement, AGivenUpSaveHasItsTemporaryGoneForGood) {
  struct Case {
    const char* what;
    bool secondName;  // the file has another name: it would be written in place
    bool written;     // the save's own writes went through; its end fails
  };
  const Case cases[] = {
      {"given up by its writer", false, false},
      {"failing as the previous content is kept aside", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const std::string target = dir.file("doc.kci");
    touch(target);
    if (c.secondName) fs::create_hard_link(target, dir.file("second.kci"));
    const size_t names = dir.entries();
    std::string temporary;
    const int fd = openReplacement(target, temporary);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(writeFully(fd, "half", 4), 4);
    // The disk takes nothing more: the copy of the previous content fails.
    const WriteLimitHook previousLimit = setWriteLimitHook([](int64_t) { return int64_t{0}; });
    size_t lastSyncSaw = 0;  // the entries of the folder at its last sync
    const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& path) {
      if (step == DurableStep::FolderSynced && fs::equivalent(path, dir.path())) lastSyncSaw = dir.entries();
    });
    EXPECT_FALSE(finishReplacement(fd, temporary, target, c.written));
    (void)setDurableStepHook(previous);
    (void)setWriteLimitHook(previousLimit);
    EXPECT_EQ(lastSyncSaw, names);
    EXPECT_EQ(contentOf(target), "stale");
    EXPECT_EQ(dir.entries(), names);
  }
}

// A save keeps who may use the file: its permissions, its owner and group
// (as far as the user saving may give them) and its extended attributes, an
// access control list among them; whether the file is replaced, reached
// through a link or written in place for its second name.
TEST(FileReplacement, TheSavedFileKeepsItsOwnerGroupPermissionsAndAttributes) {
  testing::TempFolder dir;
  // The superuser may give the file to anyone; another user only to a group of theirs.
  uid_t owner = ::geteuid();
  gid_t group = ::getegid();
  if (::geteuid() == 0) {
    owner = 4321;
    group = 8765;
  } else {
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
      if (groups[i] != ::getegid()) group = groups[i];
  }
  struct Case {
    const char* what;
    const char* file;
    const char* savedAs;  // the name the save is given
    const char* secondName;
    mode_t mode = 0640;
  };
  const Case cases[] = {
      {"replaced", "plain.kci", "plain.kci", nullptr},
      {"through a link", "real.kci", "link.kci", nullptr},
      {"in place for its second name", "linked.kci", "linked.kci", "second.kci"},
      // Its user may write it but not read it (nor its attributes).
      {"write-only", "dropbox.kci", "dropbox.kci", nullptr, 0220},
  };
  fs::create_symlink("real.kci", dir.file("link.kci"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file(c.file);
    touch(file);
    if (c.secondName != nullptr) fs::create_hard_link(file, dir.file(c.secondName));
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(::setxattr(file.c_str(), "user.note", "kept", 4, 0), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    ASSERT_TRUE(replaceWith(dir.file(c.savedAs), "saved"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    if ((c.mode & 0400) == 0 && ::geteuid() != 0) continue;  // neither content nor attributes can be read back
    EXPECT_EQ(contentOf(file), "saved");
    char note[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.note", note, sizeof note), 4);
    EXPECT_STREQ(note, "kept");
  }
  // A save cut off leaves its temporary with the file's owner: the next
  // save there still sweeps it.
  const std::string cutOff = temporaryOf(dir.file("plain.kci"), deadProcess(), 7);
  touch(cutOff);
  ASSERT_EQ(::chown(cutOff.c_str(), owner, group), 0);
  ASSERT_TRUE(replaceWith(dir.file("plain.kci"), "again"));
  EXPECT_FALSE(fs::exists(cutOff));
  // Nothing of the saves is left beside the files: four files, the link
  // and the second name.
  EXPECT_EQ(dir.entries(), 6u);
}

// Every file a save makes beside a private file is private from the moment
// it is made (anyone who opened it then could read the new content, or the
// previous one kept aside, through that descriptor later); a first save
// makes its file as any program does.
TEST(FileReplacement, WhatASaveMakesBesideAPrivateFileIsPrivateFromTheStart) {
  const mode_t mask = ::umask(022);
  struct Case {
    const char* what;
    bool exists;
    bool secondName;  // written in place, its previous content kept aside
  };
  const Case cases[] = {
      {"a private file", true, false},
      {"a private file with a second name", true, true},
      {"a first save", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    const std::string file = dir.file("diary.kci");
    if (c.exists) {
      touch(file);
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
    if (c.secondName) fs::create_hard_link(file, dir.file("second.kci"));
    std::vector<std::string> open;  // each made file whose others' bits were set when made
    size_t made = 0;
    const DurableStepHook previous = setDurableStepHook([&](DurableStep step, const std::string& path) {
      if (step != DurableStep::Created) return;
      ++made;
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) open.push_back(path);
    });
    const bool saved = replaceWith(file, "secret");
    (void)setDurableStepHook(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(made, c.secondName ? 2u : 1u);
    if (c.exists) {
      EXPECT_TRUE(open.empty()) << open.front();
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.exists ? 0600u : 0644u);
  }
  ::umask(mask);
}

// The stamp a replacement leaves is the one of the file it replaced, asked
// for under any name that leads to it (a link, a second name written in
// place), and no other file's: a save of another file since (the settings,
// while a document's save waits for the user) gives none for the document.
TEST(FileReplacement, TheStampOfASaveIsTheSavedFilesAndOnlyItsOwn) {
  testing::TempFolder dir;
  touch(dir.file("linked.kci"));
  fs::create_hard_link(dir.file("linked.kci"), dir.file("second.kci"));
  fs::create_symlink("plain.kci", dir.file("link.kci"));
  struct Case {
    const char* what;
    const char* saved;   // the name the save is given
    const char* askedAs;  // the name the stamp is asked for
    bool stamped;
  };
  const Case cases[] = {
      {"a first save", "plain.kci", "plain.kci", true},
      {"through a link", "link.kci", "link.kci", true},
      {"asked through a link", "plain.kci", "link.kci", true},
      {"written in place", "linked.kci", "linked.kci", true},
      {"another file", "plain.kci", "other.kci", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(replaceWith(dir.file(c.saved), std::string("saved as ") + c.saved));
    const SFileStamp stamp = replacedStampOf(writeTargetOf(dir.file(c.askedAs)));
    EXPECT_EQ(stamp.exists, c.stamped);
    if (c.stamped) {
      EXPECT_EQ(stamp, fileStamp(dir.file(c.askedAs)));
    }
  }
  // A failed replacement leaves no stamp, not even the last one's.
  ASSERT_TRUE(replaceWith(dir.file("plain.kci"), "again"));
  std::string temporary;
  const int fd = openReplacement(dir.file("plain.kci"), temporary);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(finishReplacement(fd, temporary, dir.file("plain.kci"), false));
  EXPECT_FALSE(replacedStampOf(dir.file("plain.kci")).exists);
}

std::string leftoversOf(const std::vector<SSaveLeftover>& found) {
  std::string text;
  for (const SSaveLeftover& l : found)
    text += std::string(l.kind == LeftoverKind::Newer ? "newer:" : "older:") + contentOf(l.path) + ";";
  return text;
}

// A save of a file with a second hard link that fails while it writes (a
// full or failing disk) leaves both names one whole version: cut off while
// the previous content is kept aside, or in the write in place, the file
// keeps the previous content with nothing beside it; when putting it back
// fails too, both versions stay beside the file, found by its next open
// (under either name) and by no sweep removed.
TEST(FileReplacement, AFailedSaveOfAHardLinkedFileKeepsAWholeVersion) {
  testing::TempFolder dir;
  // The writes of such a save: the temporary, the previous content kept
  // aside, the write in place, the previous content put back.
  enum : int { kTemporary = 1, kAside, kInPlace, kPutBack };
  struct Case {
    const char* what;
    std::set<int> cut;  // the writes the disk takes half of
    int writes;         // the writes made
    std::string file;   // what both names hold afterwards
    std::string left;   // what stays beside them
  };
  const Case cases[] = {
      {"cut while kept aside", {kAside}, kAside, "previous", ""},
      {"cut in place", {kInPlace}, kPutBack, "previous", ""},
      {"cut in place and when put back", {kInPlace, kPutBack}, kPutBack, "", "newer:the new content;older:previous;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = dir.file(std::string(c.what) + ".kci");
    const std::string second = dir.file(std::string(c.what) + " (link).kci");
    std::ofstream(first) << "previous";
    fs::create_hard_link(first, second);
    int writes = 0;
    const WriteLimitHook previous =
        setWriteLimitHook([&](int64_t count) { return c.cut.count(++writes) != 0 ? count / 2 : count; });
    clearFileError();
    EXPECT_FALSE(replaceWith(first, "the new content"));
    (void)setWriteLimitHook(previous);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(lastFileError(), ENOSPC);
    EXPECT_EQ(fs::hard_link_count(first), 2u);
    EXPECT_EQ(contentOf(second), contentOf(first));
    if (!c.file.empty()) {
      EXPECT_EQ(contentOf(first), c.file);
    }
    ASSERT_TRUE(replaceWith(dir.file("another.kci"), "another save in the folder"));
    EXPECT_EQ(leftoversOf(findSaveLeftovers(first)), c.left);
    EXPECT_EQ(leftoversOf(findSaveLeftovers(second)), c.left);
  }
}

// A kill while a file with a second hard link is saved (the program killed,
// the power gone): while the previous content is copied aside, the file keeps
// it and the complete new content stays beside it; inside the write in place
// (both names half written) the new content and the previous one stay beside
// it. Neither goes with the sweep of a later save in the folder; the open
// of the file under either name finds them, a name in another folder
// included; and a restore puts the chosen one back under both names.
TEST(FileReplacement, AKilledSaveOfAHardLinkedFileLeavesAWholeVersion) {
  testing::TempFolder dir;
  // Larger than one write of the copies, so that the kill lands between two.
  const std::string before(3 << 19, 'a'), after((3 << 19) + 5, 'b');
  struct Case {
    const char* what;
    const char* mark;  // the kill comes at the second write once a name with it is in the folder
    bool halfWritten;
    size_t left;
    bool elsewhere;  // the second name is in another folder
  };
  const Case cases[] = {{"killed while kept aside", ".new-", false, 1, false},
                        {"killed in place", ".old-", true, 2, false},
                        {"killed in place, opened from another folder", ".old-", true, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file(c.what);
    fs::create_directory(folder);
    const std::string first = folder + "/doc.kci";
    if (c.elsewhere) fs::create_directory(folder + " (other)");
    const std::string second = c.elsewhere ? folder + " (other)/link.kci" : folder + "/link.kci";
    std::ofstream(first, std::ios::binary) << before;
    fs::create_hard_link(first, second);
    const pid_t writer = ::fork();
    if (writer == 0) {
      int seen = 0;
      (void)setWriteLimitHook([&](int64_t count) {
        for (const auto& e : fs::directory_iterator(folder))
          if (e.path().filename().string().find(c.mark) != std::string::npos && ++seen == 2) ::raise(SIGKILL);
        return count;
      });
      (void)replaceWith(first, after);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(contentOf(second), contentOf(first));
    EXPECT_EQ(contentOf(first) != before, c.halfWritten);
    EXPECT_NE(contentOf(first), after);
    ASSERT_TRUE(replaceWith(folder + "/another.kci", "another save in the folder"));
    const std::vector<SSaveLeftover> found = findSaveLeftovers(second);
    ASSERT_EQ(found.size(), c.left);
    EXPECT_EQ(found[0].kind, LeftoverKind::Newer);
    EXPECT_EQ(contentOf(found[0].path), after);
    if (c.left > 1) {
      EXPECT_EQ(found[1].kind, LeftoverKind::Older);
      EXPECT_EQ(contentOf(found[1].path), before);
    }
    ASSERT_TRUE(restoreSaveLeftover(found[0].path, second));
    EXPECT_EQ(contentOf(first), after);
    EXPECT_EQ(fs::hard_link_count(first), 2u);
    EXPECT_EQ(findSaveLeftovers(first).size(), c.left - 1);
  }
}

// A complete version a cut-off save left is offered once no process holds
// the lock its writer keeps, whatever process has the writer's id now (ids
// are reused, after a restart most of all); while the lock is held it is a
// save under way, even where the writer's id means nothing here.
TEST(FileReplacement, ALeftoverIsOfferedOnceNoWriterHoldsItsLock) {
  testing::TempFolder dir;
  struct Case {
    const char* what;
    pid_t writer;
    bool locked;
    bool offered;
  };
  const Case cases[] = {
      {"the id now another process's", 1, false, true},
      {"a writer at work", 1, true, false},
      {"a writer in another container", deadProcess(), true, false},
      {"a writer that has ended", deadProcess(), false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file(std::string(c.what) + ".kci");
    touch(file);
    const std::string version = saveFileOf(file, ".new-", c.writer, n++);
    std::ofstream(version) << "the new content";
    // The lock as a writer holds it: its own open of the file.
    const int held = ::open(version.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (c.locked) {
      ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    }
    EXPECT_EQ(leftoversOf(findSaveLeftovers(file)), c.offered ? "newer:the new content;" : "");
    ::close(held);
    EXPECT_EQ(leftoversOf(findSaveLeftovers(file)), "newer:the new content;");
  }
}

// What a file was: a rewrite, a change of size or of time, and another file
// put in its place each give another stamp; a name with nothing gives none.
TEST(FileStamps, EveryChangeByAnotherProgramShows) {
  testing::TempFolder dir;
  const std::string name = dir.file("doc.kci");
  EXPECT_FALSE(fileStamp(name).exists);
  touch(name);
  const SFileStamp first = fileStamp(name);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(fileStamp(name), first);
  fs::last_write_time(name, fs::last_write_time(name) - std::chrono::seconds(5));
  const SFileStamp older = fileStamp(name);
  EXPECT_NE(older, first);
  EXPECT_EQ(older.size, first.size);
  touch(dir.file("other"));
  fs::rename(dir.file("other"), name);
  EXPECT_NE(fileStamp(name).inode, first.inode);
}

// A failed replacement notes its cause: no permission, a folder in the way,
// no folder at all; the text is the system's own.
TEST(FileReplacement, AFailureNotesItsCauseInTheSystemsWords) {
  testing::TempFolder dir;
  struct Case {
    const char* what;
    std::string target;
    int error;
  };
  fs::create_directory(dir.file("folder"));
  std::vector<Case> cases = {
      {"a folder in the way", dir.file("folder"), EISDIR},
      {"no folder", dir.file("none/doc.kci"), ENOENT},
  };
  if (::geteuid() != 0) {
    fs::create_directory(dir.file("locked"));
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"a folder that may not be written", dir.file("locked/doc.kci"), EACCES});
  }
  for (const Case& c : cases) {
    clearFileError();
    EXPECT_FALSE(replaceWith(c.target, "saved")) << c.what;
    EXPECT_EQ(lastFileError(), c.error) << c.what;
  }
  fs::permissions(dir.file("folder"), fs::perms::owner_all);
  if (fs::exists(dir.file("locked"))) fs::permissions(dir.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(fileErrorText(ENOSPC), std::string(std::strerror(ENOSPC)));
  EXPECT_FALSE(fileErrorText(EACCES).empty());
}

TEST(FileReplacement, TemporariesOpenAtOnceHaveTheirOwnNamesAndSurvive) {
  testing::TempFolder dir;
  const std::string target = dir.file("settings");
  std::string first, second;
  const int a = openReplacement(target, first);
  const int b = openReplacement(target, second);  // must not remove the first
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(finishReplacement(a, first, target, true));
  EXPECT_TRUE(finishReplacement(b, second, target, true));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

// Only a regular file opens for reading: a named pipe, a folder or a device
// is refused at once, never waited on, and says what it is.
TEST(FileReading, OnlyARegularFileOpensAndNothingWaits) {
  testing::TempFolder dir;
  const std::string file = dir.file("pic.png");
  std::ofstream(file) << "bytes";
  const std::string pipe = dir.file("pipe.png");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    std::string path;
    ReadOpen why;
  } cases[] = {
      {file, ReadOpen::Opened},
      {pipe, ReadOpen::NotRegular},
      {dir.file(""), ReadOpen::NotRegular},
      {"/dev/zero", ReadOpen::NotRegular},
      {dir.file("missing.png"), ReadOpen::Missing},
      {dir.file("pic.png/inside"), ReadOpen::Missing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(regularFileState(c.path), c.why) << c.path;
    ReadOpen why = ReadOpen::Opened;
    const int fd = openRegularForRead(c.path, why);
    EXPECT_EQ(why, c.why) << c.path;
    EXPECT_EQ(fd >= 0, c.why == ReadOpen::Opened) << c.path;
    if (fd < 0) continue;
    // The descriptor reads as a blocking one.
    char text[8] = {};
    EXPECT_EQ(readFully(fd, text, 8), 5);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
  }
}

}  // namespace
}  // namespace pg
