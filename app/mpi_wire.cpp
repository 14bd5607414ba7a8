#include "mpi_wire.h"

#include <mpi.h>

void broadcast(Packed& packed, int rank) {
  std::uint64_t size = packed.bytes().size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  if (rank != 0) packed.bytes().resize(static_cast<std::size_t>(size));
  MPI_Bcast(packed.bytes().data(), static_cast<int>(size), MPI_CHAR, 0, MPI_COMM_WORLD);
}

std::vector<Packed> gather(Packed& p, int rank, int ranks) {
  int size = static_cast<int>(p.bytes().size());
  std::vector<int> sizes(static_cast<std::size_t>(ranks)), offsets(sizes.size());
  MPI_Gather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::vector<char> all;
  if (rank == 0) {
    int total = 0;
    for (std::size_t r = 0; r < sizes.size(); ++r) {
      offsets[r] = total;
      total += sizes[r];
    }
    all.resize(static_cast<std::size_t>(total));
  }
  MPI_Gatherv(p.bytes().data(), size, MPI_CHAR, all.data(), sizes.data(), offsets.data(), MPI_CHAR,
              0, MPI_COMM_WORLD);
  std::vector<Packed> each;
  if (rank != 0) return each;
  for (std::size_t r = 0; r < sizes.size(); ++r) {
    const auto from = all.begin() + offsets[r];
    each.emplace_back(std::vector<char>(from, from + sizes[r]));
  }
  return each;
}
