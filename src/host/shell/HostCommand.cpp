// Finding a sub-command by its name in a host's table.
#include "host/shell/HostCommand.h"

namespace quill {

const HostCommand* HostCommand::Find(std::span<const HostCommand> commands, std::string_view name)
{
    for (const HostCommand& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

} // namespace quill
