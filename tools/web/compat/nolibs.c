/* What the browser does not have, answered the way a system without it would: it starts no
 * programs (the page opens links itself, its link opener is set before anything can ask) and
 * loads no shared libraries (the web toolchain's dlopen would stop the page instead of failing). */
#include <dlfcn.h>
#include <errno.h>
#include <spawn.h>
#include <stddef.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
    char* const argv[], char* const envp[])
{
    (void)pid;
    (void)file;
    (void)actions;
    (void)attr;
    (void)argv;
    (void)envp;
    return ENOSYS;
}

void* dlopen(const char* file, int mode)
{
    (void)file;
    (void)mode;
    return NULL;
}

void* dlsym(void* library, const char* name)
{
    (void)library;
    (void)name;
    return NULL;
}
