// The write-ahead journal: how an install changes a folder so that it can
// always be put back as it was. The folder is the game's, but nothing here
// knows the game: JournalSetup names the folder, the backup folder, the lock
// file, the suffix of temporary names, the one registry value, the one
// registry key of several values (an uninstall entry), the name of the
// program's copy kept to undo an attempt, and the path limit.
//
// Invariants. Each holds between any two system calls, so a process killed
// at any moment leaves a folder that the next run can undo exactly:
//
//   1. A change is recorded before it is made. Its record is written and
//      flushed to the system before the rename, folder or file it names is
//      touched; a record without its change is harmless (the undo finds
//      nothing to do), a change without its record never happens.
//   2. Nothing is deleted and nothing is written in place. An existing file
//      in the way is moved into the attempt's folder; a new file is written
//      under a free temporary name next to its target and renamed into place
//      once it holds every byte (no rename replaces anything). A registry
//      value is recorded with what it held before it is set, the registry key
//      of several values with whether it existed before it is created; the
//      one file written into the backup folder is the program's copy, in its
//      own attempt's folder.
//   3. Every path in a journal is relative, stays below the folder (no
//      drive, no "..", no leading separator) and is at most maxPath long;
//      every line carries the CRC-32 of its text. A journal that does not
//      read back exactly is refused as a whole, with its line, before any
//      step of it is undone.
//   4. An undo deletes only what the install wrote: its temporary files, a
//      file whose size and CRC still match its "file" record, an empty
//      folder it created, a registry key its "regkey" record says it
//      created (a key that existed only gets its values back). The program's
//      copy may be the program running the undo: it is moved out of the
//      folder, as a running program's file cannot be deleted on Windows. A
//      file written by someone else (the pack) is "stage"d before its bytes
//      exist and gets its "file" record, synced, once they are complete and
//      before its rename; a staged file without that record never reached
//      its name, and its name is left alone.
//      Anything else in the way (a file changed since, the player's own
//      pack, a new saved game) is moved into a kept folder and named in the
//      outcome. (Journals of older installs recorded the pack once, without
//      size; such a record is trusted as it always was, and is refused for
//      any file but those JournalSetup::unsizedFiles names.)
//   5. An undo runs newest record first and notes each finished step in its
//      own log, so an undo that is stopped half-way goes on where it stopped
//      and never undoes a step twice.
//   6. One lock per folder (FolderLock, through JournalSetup::lockFile) is
//      taken before anything in the folder is read or changed, by an install
//      (held through its own undo), the recovery, an undo the player asks for
//      and a check alike, and held to their end; a second program does not
//      wait but is refused, reading and changing nothing. So a journal found
//      unfinished is always left by a process that is gone, and is undone
//      before anything else happens in the folder. Recovery and Begin refuse
//      to run without the lock.
//   7. Attempts are undone newest first; an older attempt is never undone
//      over what a newer one left.
//   8. A power cut leaves what was synced, and so the syncs come in this
//      order (a folder's names are on the disk once the folder is synced;
//      SyncFolder):
//      - Begin syncs the header, then the journal's own names (the attempt
//        folder, the backup folder, a new backup folder's name at the top),
//        before any change.
//      - A move (aside, retire, keep) has its record synced before it and
//        its folders synced right after it, where it went first: the name it
//        freed is taken next by a new file or folder, whose record must
//        never stand over the player's own file after a cut.
//      - A new file's bytes are synced before its rename (the pack's by
//        CompleteFile, before its "file" record). The records of new files
//        and folders are only flushed, and the folders they land in are not
//        synced yet: Finish syncs the journal, then every folder whose names
//        changed (the attempt folder first, then deepest first), and only
//        then writes "done", synced. So no change reaches the disk before
//        its record does, and a journal that says "done" on the disk stands
//        over files that are there, whole. One sync per new file and one
//        per folder, rather than a journal sync per record as well.
//      - An undo creates its log and syncs it with its folder before its
//        first step; each step's folders are synced before its note is
//        written, and the notes so far before the next step's folders: a
//        step a cut kept is never undone again, one it lost is done again.
//        RemoveAttempt removes the journal before its log and syncs the
//        folder that held what it removed.
//      - The registry file is replaced by a synced file renamed over it,
//        and its folder synced.
//      Windows syncs files (FlushFileBuffers) but cannot sync a folder: its
//      renames are written through instead, and new folders rest on the
//      file system's own log. A file system that writes a rename out before
//      it is asked to can keep a change whose flushed record a cut lost;
//      the undo then meets a file or folder it has no record of, which it
//      never deletes.
//   9. No symbolic link below the folder is followed (on Windows: no reparse
//      point). Every call names its path below the root (JournalSetup::Name),
//      so a link on the way fails the call instead of leading outside. A
//      link the player had where the install moves something is moved as
//      itself and comes back as itself; a link where an undo expects a file
//      or a folder, or on the way to one, goes into the kept folder as it
//      is, never followed and never deleted; a link in the backup folder
//      that no "keep" record moved there is damage, and nothing is undone
//      (BackupFolderSound). The folder itself may be reached through links.
//
//   9. A file that already holds exactly the bytes an install would write
//      there is neither moved nor written, and no record names it (the
//      caller compares it, under the lock, just before its write). Its undo
//      is then the earlier attempt's that wrote it, or none when the folder
//      held it before the first: undoing the attempts newest first still
//      gives back the folder as it was before the first, and a kill
//      meanwhile leaves such a file as it found it.
//
// The states of one attempt (patch13.undo\N with the usual setup):
//
//   state             on disk                         next            synced
//   ----------------  ------------------------------  --------------  -------------------
//   (locked)          the lock file at the top of     started         - (the lock is taken
//                     the folder, while a program                       before any of the
//                     holds the folder                                  states below is read)
//   started           N\journal: the header alone     changes, undo   header and the journal's
//                                                                     names: yes
//   changes recorded  journal: records, no "done"     done, undoing   records of moves, kept
//                                                                     files, the registry and a
//                                                                     staged file's "file"
//                                                                     record: yes, each move's
//                                                                     folders after it; new
//                                                                     files' bytes: before
//                                                                     their rename; folder,
//                                                                     stage and other file
//                                                                     records: flushed only
//   done              journal ends in "done"          undoing         yes: after the journal
//                                                                     and every folder whose
//                                                                     names changed
//   undoing           N\undone beside the journal     undone          its header and name
//                                                                     before the first step;
//                                                                     each note after its
//                                                                     step's folders, before
//                                                                     the next step's
//   undone            N gone (the backup folder too   -               the folder that held it
//                     once it is empty)
//
// The lock file is deleted when its holder lets go (and with it on Windows
// when the process ends); one left behind by a kill or a power cut holds
// nothing, and the next program takes it over and deletes it in turn.
//
// "Flushed only" records reach the system before their change (invariant 1),
// so a killed process loses none of them; their changes reach the disk only
// after them (invariant 8). A
// "started" or "changes recorded" journal found by a later run is undone
// before that run changes anything (RecoverUnfinishedAttempts); a "done"
// one is undone only when the player asks (the front ends' restore).
#pragma once

#include "journal/backup_folder.h"
#include "journal/changes.h"
#include "journal/journal_format.h"
#include "journal/journal_setup.h"
#include "journal/rollback.h"
