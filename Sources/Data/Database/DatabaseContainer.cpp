#include "Data/Database/DatabaseContainer.hpp"

#include "Data/Database/DatabaseConnection.hpp"

namespace tessarune {

std::shared_ptr<const DatabaseContainer> DatabaseContainer::open(DatabaseSchema schema,
                                                                 DatabaseConfiguration configuration) {
    schema.validate();
    std::shared_ptr<const DatabaseContainer> container(
        new DatabaseContainer(std::move(schema), std::move(configuration)));
    if (!container->configuration().isInMemory()) {
        DatabaseConnection check(*container); // refuses a damaged or foreign file now, not at first use
    }
    return container;
}

} // namespace tessarune
