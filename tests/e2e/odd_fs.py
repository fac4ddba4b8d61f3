#!/usr/bin/python3
"""A FUSE file system that passes everything through to a folder, as user-space file systems
written from the common pass-through example do, with two of their odd ways:

  - a file it makes is opened for writing alone, whatever was asked: it cannot be read back
    through the descriptor that made it (EBADF);
  - with "refuse-renames", it renames no file of a run's own (.<name>.project1-xxxxxx) into
    another name: EBUSY, as the kernel says where the name is a mount point.

    odd_fs.py <folder passed through> <mount point> [refuse-renames]

Runs in the foreground until unmounted (fusermount3 -u).
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations  # python3-fusepy


class Odd(Operations):
    def __init__(self, root, refuse_renames):
        self.root = root
        self.refuse_renames = refuse_renames

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in (
            "st_atime", "st_ctime", "st_gid", "st_mode", "st_mtime", "st_nlink", "st_size",
            "st_uid")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._path(path), uid, gid)

    def open(self, path, flags):
        return os.open(self._path(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def unlink(self, path):
        os.unlink(self._path(path))

    def rename(self, old, new):
        if self.refuse_renames and ".project1-" in os.path.basename(old):
            raise FuseOSError(errno.EBUSY)
        os.rename(self._path(old), self._path(new))

    def utimens(self, path, times=None):
        os.utime(self._path(path), times)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["refuse-renames"]):
        sys.exit(__doc__)
    FUSE(Odd(sys.argv[1], sys.argv[3:] == ["refuse-renames"]), sys.argv[2], foreground=True,
         allow_other=True, default_permissions=True)
