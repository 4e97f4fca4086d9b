# Ensembles spread over the user's future::plan(): blocks of consecutive draws, one future each, joined
# by the engine into the ensemble of all the draws. Every number of draw i comes from the seed and i
# alone, so the result is the one run on one machine gives, whatever the plan, the blocks and the order
# in which they finish.

# The blocks (first draw and number of draws) of an ensemble. With no chunk_size: about kChunkLevels
# simulations a block (seconds on one core, so that a job on a scheduler is not a single draw), but
# not more than an equal share per worker when their number is finite.
ensemble_blocks <- function(draws, simulations_per_draw, workers, chunk_size) {
  if (is.null(chunk_size)) {
    chunk_size <- max(1L, ceiling(kChunkLevels / simulations_per_draw))
    if (is.finite(workers)) chunk_size <- min(chunk_size, ceiling(draws / workers))
  }
  first <- seq(1L, draws, by = chunk_size)
  data.frame(first = as.integer(first), draws = as.integer(pmin(chunk_size, draws - first + 1L)))
}

# One block of draws on whichever R process the future backend chose: the engine's results with the
# block's text.
ensemble_block <- function(args, first, draws, p) {
  done_before <- 0L
  progress <- if (is.null(p)) NULL else function(done, total) {
    if (done > done_before) p(amount = done - done_before)
    done_before <<- done
  }
  .Call(fennow_r_ensemble, args$settings, args$names, args$fields, args$status_quo, args$levers,
        as.integer(draws), as.integer(first), args$seed, args$uncertainty, character(), TRUE, progress,
        environment())
}

# The raw results of an ensemble (as fennow_r_ensemble gives them): one engine call on one worker,
# else blocks of draws on the plan's workers, each waited for, joined.
ensemble_results <- function(args, draws, targets, simulations_per_draw, chunk_size, progress) {
  workers <- future::nbrOfWorkers()
  if (workers <= 1 && is.null(chunk_size)) {
    bar <- if (progress) count_bar("draws", environment()) else NULL
    return(.Call(fennow_r_ensemble, args$settings, args$names, args$fields, args$status_quo, args$levers,
                 as.integer(draws), 1L, args$seed, args$uncertainty, targets, FALSE, bar, environment()))
  }
  blocks <- ensemble_blocks(draws, simulations_per_draw, workers, chunk_size)
  run <- function() {
    p <- if (progress) progressr::progressor(steps = draws) else NULL
    futures <- lapply(seq_len(nrow(blocks)), function(k) {
      job <- ensemble_block
      first <- blocks$first[k]
      n <- blocks$draws[k]
      future::future(job(args, first, n, p), globals = list(job = job, args = args, first = first, n = n, p = p),
                     packages = "fennow", seed = FALSE)
    })
    lapply(futures, function(f) tryCatch(future::value(f), error = function(e) e))
  }
  outcomes <- if (progress && !isTRUE(progressr::handlers(global = NA))) progressr::with_progress(run()) else run()
  messages <- vapply(outcomes, function(o) {
    if (inherits(o, "condition")) conditionMessage(o) else if (o$code != 0L) o$message else NA_character_
  }, "")
  failed <- which(!is.na(messages))
  if (length(failed) == length(outcomes) && length(unique(messages)) == 1L) {
    code <- if (inherits(outcomes[[1L]], "condition")) -1L else outcomes[[1L]]$code
    return(list(code = code, message = messages[[1L]]))
  }
  if (length(failed)) {
    k <- failed[1L]
    range <- paste0("draws ", blocks$first[k], " to ", blocks$first[k] + blocks$draws[k] - 1L)
    return(list(code = -1L, message = paste0(length(failed), " of ", nrow(blocks), " blocks of draws failed; the ",
                                             "first, ", range, " (a future of the plan): ", messages[[k]])))
  }
  texts <- vapply(outcomes, function(o) o$block, "")
  .Call(fennow_r_ensemble_join, texts, args$seed, 1L, as.integer(draws), targets)
}
